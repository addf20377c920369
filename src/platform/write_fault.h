#pragma once
#include <QByteArray>
#include <functional>

// One place where tests can stop or fail a write to a data file, as a crash or a full disk
// would: every write of a table record or header, and of the conversion's own bookkeeping,
// asks here first.
namespace platform {

// fail gets the path about to be written and returns the errno to fail the write with, or 0
// to write as usual. It may also end the process. An empty function restores the default.
void setWriteFault(std::function<int(const QByteArray& path)> fail);

// The errno the hook gives for a write to path; 0 without a hook.
int writeFault(const QByteArray& path);

}  // namespace platform
