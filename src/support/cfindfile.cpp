/*
 * Walks a folder tree from the start folder and collects the full paths of the names that match
 * the file pattern. FindAll checks Path and FileSpec, then DoFind records the start folder's
 * device and sets the searching flag. SearchDirectory lists each folder once through liste_ordner,
 * gives every name to FindFilesInDirectory for matching, and then recurses into the sub-folders it
 * kept. SearchDirectory returns at once while the searching flag is false, so DoFind must set it
 * before the walk starts.
 */
#include "support/cfindfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <vector>

#include "platform/open_fault.h"

namespace {

// One listed entry; geraet is set only for a real folder, and is compared with device_ when
// StayOnFileSystem is on.
struct Eintrag {
  QString name;
  bool ordner = false;  // a real folder, not a link to one
  dev_t geraet = 0;
};

// The entries of a folder in name order (letter case ignored first); none when it cannot be
// listed.
std::vector<Eintrag> liste_ordner(const QString& ordner) {
  std::vector<Eintrag> eintraege;
  const QByteArray name = QFile::encodeName(ordner);
  DIR* d = platform::openDir(name.constData());
  if (!d) return eintraege;
  const int fd = ::dirfd(d);
  while (dirent* e = ::readdir(d)) {
    const char* n = e->d_name;
    // Only "." and ".." are dropped here; other dot names stay listed and can match, and
    // SearchDirectory alone declines to enter them.
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    Eintrag eintrag;
    eintrag.name = QFile::decodeName(n);
    struct stat st {};
    // Some file systems report DT_UNKNOWN, so those entries are checked with fstatat too;
    // AT_SYMLINK_NOFOLLOW makes a link to a folder count as no folder.
    if (e->d_type == DT_DIR || e->d_type == DT_UNKNOWN) {
      if (::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        eintrag.ordner = true;
        eintrag.geraet = st.st_dev;
      }
    }
    eintraege.push_back(std::move(eintrag));
  }
  ::closedir(d);
  // Ties in case are broken by exact comparison, so "b", "a", "A" sorts to "A", "a", "b".
  std::sort(eintraege.begin(), eintraege.end(), [](const Eintrag& a, const Eintrag& b) {
    const int c = a.name.compare(b.name, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.name < b.name;
  });
  return eintraege;
}

// "*" any run, "?" any one character, letter case ignored.
bool passt_genau(const QString& name, const QString& muster) {
  const QString n = name.toCaseFolded(), m = muster.toCaseFolded();
  // stern holds the last "*" seen and merke the name position it took over. On a mismatch the star
  // absorbs one more character. Tracing "abXc" against "a*c": the 'b' and the 'X' each fail and go
  // back to the star, then 'c' matches and the pattern ends.
  qsizetype i = 0, j = 0, stern = -1, merke = 0;
  while (i < n.size()) {
    if (j < m.size() && (m[j] == QLatin1Char('?') || m[j] == n[i])) {
      ++i;
      ++j;
    } else if (j < m.size() && m[j] == QLatin1Char('*')) {
      stern = j++;
      merke = i;
    } else if (stern >= 0) {
      j = stern + 1;
      i = ++merke;
    } else {
      return false;
    }
  }
  while (j < m.size() && m[j] == QLatin1Char('*')) ++j;
  return j == m.size();
}

// A pattern ending in ".*" also takes names without an extension,
// so "*.*" takes every name.
bool passt(const QString& name, const QString& muster) {
  // Tracing "README" against "*.*": the exact match fails for lack of a dot, so "*" is tried and
  // matches.
  if (passt_genau(name, muster)) return true;
  return muster.endsWith(QLatin1String(".*")) && !name.contains(QLatin1Char('.')) &&
         passt_genau(name, muster.chopped(2));
}

}  // namespace

bool cfindfile::FindAll(QStringList& FileListArray) {
  // The empty first entry puts the first match at index 1.
  QStringList liste{QStringLiteral("")};
  if (path_.isEmpty() || fileSpec_.isEmpty()) return false;
  try {
    DoFind(liste);
  } catch (...) {
    setSearching(false);
    FileListArray = liste;
    throw;
  }
  FileListArray = liste;
  return true;
}

bool cfindfile::DoFind(QStringList& liste) {
  struct stat st {};
  device_ = ::stat(QFile::encodeName(path_).constData(), &st) == 0 ? st.st_dev : 0;
  setSearching(true);
  SearchDirectory(path_, liste);
  setSearching(false);
  return true;
}

void cfindfile::SearchDirectory(const QString& ordner, QStringList& liste) {
  if (!searching_) return;
  const std::vector<Eintrag> eintraege = liste_ordner(ordner);
  QStringList namen, unterordner;
  namen.reserve(qsizetype(eintraege.size()));
  for (const Eintrag& e : eintraege) {
    namen.push_back(e.name);
    // Every entry's name is matched, folders included, so a folder whose name fits the pattern is
    // reported as well.
    if (!e.ordner || e.name.startsWith(QLatin1Char('.'))) continue;
    if (stayOnFileSystem_ && e.geraet != dev_t(device_)) continue;
    unterordner.push_back(e.name);
  }
  FindFilesInDirectory(ordner, namen, liste);
  // Path must end with "/", since each sub-folder path is built by appending the name and "/" to
  // it.
  for (const QString& u : unterordner) SearchDirectory(ordner + u + QLatin1Char('/'), liste);
}

void cfindfile::FindFilesInDirectory(const QString& ordner, const QStringList& namen,
                                     QStringList& liste) {
  for (const QString& n : namen)
    if (passt(n, fileSpec_)) liste.push_back(ordner + n);
}
