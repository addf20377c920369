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

// Records the links instead of opening them.
class RecordingUrlOpener : public UrlOpener {
 public:
  bool open(const QString& link) override {
    links.push_back(link);
    return true;
  }
  QStringList links;
};

}  // namespace platform
