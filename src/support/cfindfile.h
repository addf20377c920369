#pragma once
#include <QString>
#include <QStringList>

// Searches a folder and every folder below it for files whose name matches a pattern
// ("*" and "?", letter case ignored). The result holds the empty text at index 0 and the full
// paths of the matches from index 1, depth first: a folder's own matches before those of its
// sub-folders, sub-folders in name order. Folders whose name begins with a dot are not
// entered, nor are symbolic links to folders (no loops). A folder that cannot be listed
// contributes nothing.
class cfindfile {
 public:
  // The start folder; it ends with "/", since names are appended to it directly.
  QString Path() const { return path_; }
  void setPath(const QString& path) { path_ = path; }
  QString FileSpec() const { return fileSpec_; }
  void setFileSpec(const QString& spec) { fileSpec_ = spec; }
  bool Searching() const { return searching_; }

  // Keeps the walk on the file system of Path: a folder where another file system is mounted
  // is not entered, as a search of one drive stops where the next drive begins.
  bool StayOnFileSystem() const { return stayOnFileSystem_; }
  void setStayOnFileSystem(bool stay) { stayOnFileSystem_ = stay; }

  // Runs a whole search into FileListArray; false (FileListArray unchanged) when Path or
  // FileSpec is empty. An error during the walk ends it: FileListArray then receives the
  // matches found so far and the error goes on to the caller.
  bool FindAll(QStringList& FileListArray);

 private:
  void setSearching(bool searching) { searching_ = searching; }
  bool DoFind(QStringList& liste);
  void SearchDirectory(const QString& ordner, QStringList& liste);
  void FindFilesInDirectory(const QString& ordner, const QStringList& namen, QStringList& liste);

  QString path_;
  QString fileSpec_;
  bool searching_ = false;
  bool stayOnFileSystem_ = false;
  unsigned long long device_ = 0;
};
