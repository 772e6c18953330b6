/*
 * Works out the program's identity and the user's folders from environment variables, Qt and
 * /proc. The program's folder and name come from a value set in-process, else from Qt's
 * application object, else from the /proc/self/exe link. The folder lookups fall back on one
 * another and end at the home folder.
 */
#include "platform/environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdlib>
#include <optional>

#include "platform/text_qt.h"

namespace qor::platform {
namespace {

// No value means no override; an override of empty text still counts and is returned as it is.
std::optional<std::string>& dir_override() {
  static std::optional<std::string> d;
  return d;
}
std::optional<std::string>& name_override() {
  static std::optional<std::string> n;
  return n;
}

}  // namespace

std::string env_var(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? std::string(v) : std::string();
}

void set_env_var(const std::string& name, const std::string& value) {
  // Empty text removes the variable; env_var reads unset and empty alike.
  if (value.empty())
    ::unsetenv(name.c_str());
  else
    ::setenv(name.c_str(), value.c_str(), 1);
}

std::string program_dir() {
  if (dir_override()) return *dir_override();
  if (QCoreApplication::instance()) return from_qstring(QCoreApplication::applicationDirPath());
  // Qt needs its application object to give the path, so the link is resolved here and its last
  // part dropped: /opt/x/bin/tool gives /opt/x/bin.
  return from_qstring(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2));
}

std::string program_name() {
  if (name_override()) return *name_override();
  if (QCoreApplication::instance())
    return from_qstring(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
  return from_qstring(
      QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).completeBaseName());
}

int program_version_major() { return QOR_VERSION_MAJOR; }
int program_version_minor() { return QOR_VERSION_MINOR; }
int program_version_revision() { return QOR_VERSION_PATCH; }

void set_program_dir(const std::string& dir) { dir_override() = dir; }
void set_program_name(const std::string& name) { name_override() = name; }

std::string documents_dir() {
  // XDG_DOCUMENTS_DIR when the user has one, else the home folder.
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // The configured folder may never have been created, so it must exist to be used.
  if (!docs.isEmpty() && QDir(docs).exists()) return from_qstring(docs);
  return my_documents_dir();
}

std::string my_documents_dir() {
  const std::string home = env_var("HOME");
  return home.empty() ? from_qstring(QDir::homePath()) : home;
}

std::string appdata_dir() {
  const std::string xdg = env_var("XDG_CONFIG_HOME");
  if (!xdg.empty()) return xdg;
  return path_join(my_documents_dir(), ".config");
}

std::string current_dir() { return from_qstring(QDir::currentPath()); }

std::string system_temp_dir() { return from_qstring(QDir::tempPath()); }

std::string path_join(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  // Slashes are cut only where the parts meet: "/a//" and "/b" give "/a/b". A left part of slashes
  // alone shrinks to "/", which already is the separator, so "/" and "b" give "/b".
  std::string left = a;
  while (left.size() > 1 && left.back() == '/') left.pop_back();
  std::size_t start = 0;
  while (start < b.size() && b[start] == '/') ++start;
  if (left == "/") return left + b.substr(start);
  return left + "/" + b.substr(start);
}

}  // namespace qor::platform
