#include "platform/url_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {
namespace {
class DesktopUrlOpener : public UrlOpener {
 public:
  bool open(const QString& link) override {
    // The link arrives already percent-encoded; keep it as it is.
    return QDesktopServices::openUrl(QUrl::fromEncoded(link.toUtf8(), QUrl::StrictMode));
  }
};
DesktopUrlOpener desktopOpener;
UrlOpener* current = &desktopOpener;
}  // namespace

void setUrlOpener(UrlOpener* opener) { current = opener ? opener : &desktopOpener; }
bool openUrl(const QString& link) { return current->open(link); }

}  // namespace platform
