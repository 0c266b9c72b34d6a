/*
 * Keeps the list of opened files in an INI file, which add() reads, edits and writes back whole.
 * Missing files are left out only of the answer of files(); they stay stored and show again once
 * they are back.
 */
#include "RecentFiles.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace tavlo::desktop {
namespace {

constexpr const char* kFilesKey = "files";

}  // namespace

RecentFiles::RecentFiles()
    : m_file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/tavlo/recent-files.ini") {}

QStringList RecentFiles::stored() const {
  return QSettings(m_file, QSettings::IniFormat).value(kFilesKey).toStringList();
}

void RecentFiles::store(const QStringList& files) {
  QSettings settings(m_file, QSettings::IniFormat);
  settings.setValue(kFilesKey, files);
  settings.sync();
}

QStringList RecentFiles::files() const {
  QStringList existing;
  for (const QString& file : stored())
    if (QFileInfo::exists(file)) existing << file;
  return existing;
}

void RecentFiles::add(const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  QStringList files = stored();
  // Removing first keeps each path once: adding B to A, B gives B, A. An eleventh file pushes out
  // the oldest, and missing files count too.
  files.removeAll(absolute);
  files.prepend(absolute);
  while (files.size() > kMaximum) files.removeLast();
  store(files);
}

void RecentFiles::clear() { store({}); }

}  // namespace tavlo::desktop
