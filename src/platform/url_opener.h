#pragma once
#include <QString>
#include <QStringList>

// Hands a web or mail link to the desktop (the shell's "open").
namespace platform {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual bool open(const QString& link) = 0;
};

void setUrlOpener(UrlOpener* opener);  // nullptr: the desktop's opener
bool openUrl(const QString& link);

}  // namespace platform
