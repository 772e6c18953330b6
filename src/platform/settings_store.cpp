/*
 * Stores text values by application, section and key behind free functions that forward to the one
 * backend held in a static slot. The INI backend keeps an open QSettings object per application,
 * finds a stored name by scanning and comparing rather than by direct lookup, and finishes its
 * changes through one routine that syncs the file and notes how it then stands on the disk. The
 * memory backend holds the same data in nested maps keyed by lower-case names. The slot fills
 * itself with the INI backend on first use, so another backend is best installed before that.
 */
#include "platform/settings_store.h"

#include <sys/stat.h>

#include <QDir>
#include <QSettings>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>

#include "platform/environment.h"
#include "platform/text_qt.h"

namespace qor::platform {
namespace {

// Works byte by byte through the C locale. The lambda takes unsigned char because std::tolower is
// undefined for negative values, which a plain char above 127 can be.
std::string lower(const std::string& s) {
  std::string r = s;
  std::transform(r.begin(), r.end(), r.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return r;
}

// QSettings reads "/" and "\" as group separators; keep them inside the name.
QString escape_name(const std::string& name) {
  std::string r;
  for (char c : name) {
    // The escape sign is escaped too, so a name that already holds "%2F" survives the round trip:
    // "a%2F" is stored as "a%252F" and reads back as "a%2F", not "a/".
    if (c == '%')
      r += "%25";
    else if (c == '/')
      r += "%2F";
    else if (c == '\\')
      r += "%5C";
    else
      r += c;
  }
  return to_qstring(r);
}

// Undoes escape_name in a single pass. Decoded text is not looked at again, so "%252F" gives
// "%2F". Only the three upper-case codes are known; any other "%" stays as it stands.
std::string unescape_name(const QString& q) {
  const std::string s = from_qstring(q);
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Two characters must follow the "%", so the end of "a%2" is copied unchanged.
    if (s[i] == '%' && i + 2 < s.size()) {
      const std::string hex = s.substr(i + 1, 2);
      if (hex == "25") {
        r += '%';
        i += 2;
        continue;
      }
      if (hex == "2F") {
        r += '/';
        i += 2;
        continue;
      }
      if (hex == "5C") {
        r += '\\';
        i += 2;
        continue;
      }
    }
    r += s[i];
  }
  return r;
}

// Stored names are matched by what they list as, so that a name written by
// hand (a bare "%", or "%25" that the INI reader already decoded) is found
// under the name it is listed with.
// They are compared in the 8-bit form they list in, as the memory store does (a
// byte the INI reader could not decode lists as "?").
bool same_name(const QString& stored, const std::string& name) {
  return lower(unescape_name(stored)) == lower(name);
}

// Each operation opens the application's file, looks up the stored spelling of the section and
// works inside that group. The QSettings objects outlive the call, so a beginGroup needs its
// endGroup on every way out; otherwise the next call would look for its section inside the group
// left open.
class IniBackend final : public SettingsBackend {
 public:
  explicit IniBackend(std::string folder) : folder_(std::move(folder)) {}
  IniBackend(const IniBackend&) = delete;
  IniBackend& operator=(const IniBackend&) = delete;

  // Leaves value untouched when it returns false.
  bool get(const std::string& app, const std::string& section, const std::string& key,
           std::string& value) override {
    auto s = open(app);
    const QString group = find_group(*s, section);
    if (group.isEmpty()) return false;
    s->beginGroup(group);
    const QString k = find_key(*s, key);
    bool found = false;
    if (!k.isEmpty()) {
      value = from_qstring(s->value(k).toString());
      found = true;
    }
    s->endGroup();
    return found;
  }

  void save(const std::string& app, const std::string& section, const std::string& key,
            const std::string& value) override {
    auto s = open(app);
    QString group = find_group(*s, section);
    // Noted before group is filled in below, since afterwards a new section could no longer be
    // told from a stored one.
    const bool had_group = !group.isEmpty();
    if (!had_group) group = escape_name(section);
    s->beginGroup(group);
    QString k = find_key(*s, key);
    const QString v = to_qstring(value);
    // A value saved again as it stands leaves the file alone (each write
    // syncs it to the disk), unless the file changed behind this program.
    if (had_group && !k.isEmpty() && s->value(k).toString() == v && stamp_of(*s) == stamps_[lower(app)]) {
      // The group is closed on this early way out too, because the object is kept for later calls.
      s->endGroup();
      return;
    }
    // Creates missing parent folders as well and does nothing when the folder exists; without it
    // the first sync would have nowhere to put the file.
    QDir().mkpath(to_qstring(folder_));
    // A stored key keeps its spelling, and only a new one takes the caller's: saving "RATE" over
    // "Rate" changes the value of "Rate".
    if (k.isEmpty()) k = escape_name(key);
    s->setValue(k, v);
    s->endGroup();
    written(app, *s);
  }

  // A missing section returns without touching the file. A missing key in a stored section still
  // goes through written(), which syncs.
  void delete_key(const std::string& app, const std::string& section, const std::string& key) override {
    auto s = open(app);
    const QString group = find_group(*s, section);
    if (group.isEmpty()) return;
    s->beginGroup(group);
    const QString k = find_key(*s, key);
    if (!k.isEmpty()) s->remove(k);
    s->endGroup();
    written(app, *s);
  }

  void delete_section(const std::string& app, const std::string& section) override {
    auto s = open(app);
    const QString group = find_group(*s, section);
    if (group.isEmpty()) return;
    // Removing a group's name removes the keys below it too, so no beginGroup is needed.
    s->remove(group);
    written(app, *s);
  }

  SettingsPairs list_section(const std::string& app, const std::string& section) override {
    SettingsPairs out;
    auto s = open(app);
    const QString group = find_group(*s, section);
    if (group.isEmpty()) return out;
    s->beginGroup(group);
    for (const QString& k : s->childKeys()) {
      if (k.isEmpty()) continue;  // a hand-written "=value" line has no name to read it by
      out.emplace_back(unescape_name(k), from_qstring(s->value(k).toString()));
    }
    s->endGroup();
    return out;
  }

  std::vector<std::string> list_sections(const std::string& app) override {
    std::vector<std::string> out;
    auto s = open(app);
    for (const QString& g : s->childGroups()) out.push_back(unescape_name(g));
    return out;
  }

  std::vector<std::string> list_apps() override {
    std::vector<std::string> out;
    for (const QString& f : listing()) {
      // Cuts off ".ini"; the listing filter guarantees that these four characters are there.
      out.push_back(unescape_name(f.left(f.size() - 4)));
    }
    return out;
  }

 private:
  // A file is read once and kept with what this program writes to it (a write
  // first reads in what changed on the disk); the folder is listed again only
  // after this program wrote to it.
  QSettings* open(const std::string& app) {
    // Makes an empty entry on first use and fills it below. files_ owns the object and its entries
    // are not erased, so the returned pointer holds as long as the backend.
    std::unique_ptr<QSettings>& kept = files_[lower(app)];
    if (kept) return kept.get();
    // The file name is the application name, matched case-insensitively.
    QString file = escape_name(app) + ".ini";
    // Looks for a file whose name differs only in case or escaping. With no match the escaped name
    // stays: "Demo/1" gives "Demo%2F1.ini", which appears on the disk only with the first write.
    for (const QString& f : listing()) {
      if (same_name(f.left(f.size() - 4), app)) {
        file = f;
        break;
      }
    }
    kept = std::make_unique<QSettings>(QDir(to_qstring(folder_)).filePath(file), QSettings::IniFormat);
    // Taken at opening so that even the first save can tell an unchanged file and skip the write.
    stamps_[lower(app)] = stamp_of(*kept);
    return kept.get();
  }

  // The file as it stands on the disk: a write by anyone replaces or changes it.
  struct Stamp {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t mtime_ns = 0;
    bool operator==(const Stamp&) const = default;
  };

  static Stamp stamp_of(const QSettings& s) {
    struct stat st {};
    // A file that cannot be examined counts as missing and gives the default stamp, so two such
    // stamps compare equal.
    if (::stat(s.fileName().toLocal8Bit().constData(), &st) != 0) return {};
    // The cast comes before the multiplication so that it is done in 64 bits: 2 s and 5 ns give
    // 2000000005.
    return {true, st.st_ino, st.st_size,
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  }

  // Sorted by name, so when several files match one application, open() takes the first in that
  // order.
  const QStringList& listing() {
    if (!listed_) {
      listing_ = QDir(to_qstring(folder_)).entryList({"*.ini"}, QDir::Files, QDir::Name);
      listed_ = true;
    }
    return listing_;
  }

  // Ends a change. The stamp must follow the sync, since the sync itself changes the file; the
  // listing is dropped because the write may have created a new file.
  void written(const std::string& app, QSettings& s) {
    s.sync();
    stamps_[lower(app)] = stamp_of(s);
    listed_ = false;
  }

  // Returns the name as stored, which beginGroup needs, or an empty string. childGroups looks
  // below the current group, so call it with no group open.
  static QString find_group(QSettings& s, const std::string& section) {
    for (const QString& g : s.childGroups()) {
      if (same_name(g, section)) return g;
    }
    return {};
  }

  // Counterpart of find_group for keys; it needs the section's group already open.
  static QString find_key(QSettings& s, const std::string& key) {
    for (const QString& k : s.childKeys()) {
      if (same_name(k, key)) return k;
    }
    return {};
  }

  std::string folder_;
  std::map<std::string, std::unique_ptr<QSettings>> files_;  // by lower-case application name
  std::map<std::string, Stamp> stamps_;                      // as each file stood when last read or written
  QStringList listing_;
  bool listed_ = false;
};

// Holds everything in maps that vanish with the object. Lower-case map keys do the matching, and
// the spelling first saved is kept beside them for the lists.
class MemoryBackend final : public SettingsBackend {
 public:
  bool get(const std::string& app, const std::string& section, const std::string& key,
           std::string& value) override {
    auto* sec = find(app, section);
    if (!sec) return false;
    auto it = sec->find(lower(key));
    if (it == sec->end()) return false;
    value = it->second.second;
    return true;
  }
  void save(const std::string& app, const std::string& section, const std::string& key,
            const std::string& value) override {
    auto& a = apps_[lower(app)];
    // An empty name marks an entry just created by the lookup above. After saves under "Demo" and
    // "DEMO" the list shows "Demo".
    if (a.name.empty()) a.name = app;
    auto& sec = a.sections[lower(section)];
    if (sec.name.empty()) sec.name = section;
    auto it = sec.keys.find(lower(key));
    if (it == sec.keys.end())
      sec.keys[lower(key)] = {key, value};
    else
      it->second.second = value;
  }
  void delete_key(const std::string& app, const std::string& section, const std::string& key) override {
    // The section stays, and stays listed, even when its last key goes.
    if (auto* sec = find(app, section)) sec->erase(lower(key));
  }
  void delete_section(const std::string& app, const std::string& section) override {
    auto a = apps_.find(lower(app));
    if (a != apps_.end()) a->second.sections.erase(lower(section));
  }
  SettingsPairs list_section(const std::string& app, const std::string& section) override {
    SettingsPairs out;
    if (auto* sec = find(app, section)) {
      // Comes out in the order of the lower-case keys, not in the order of saving.
      for (auto& [k, v] : *sec) out.push_back(v);
    }
    return out;
  }
  std::vector<std::string> list_sections(const std::string& app) override {
    std::vector<std::string> out;
    auto a = apps_.find(lower(app));
    if (a != apps_.end()) {
      for (auto& [k, s] : a->second.sections) out.push_back(s.name);
    }
    return out;
  }
  std::vector<std::string> list_apps() override {
    std::vector<std::string> out;
    for (auto& [k, a] : apps_) out.push_back(a.name);
    return out;
  }

 private:
  using Keys = std::map<std::string, std::pair<std::string, std::string>>;
  // keys maps the lower-case key to a pair: the key as first saved, then its value.
  struct Section {
    std::string name;
    Keys keys;
  };
  struct App {
    std::string name;
    std::map<std::string, Section> sections;
  };
  // Returns null when the application or section is missing and, unlike the lookups in save,
  // creates neither.
  Keys* find(const std::string& app, const std::string& section) {
    auto a = apps_.find(lower(app));
    if (a == apps_.end()) return nullptr;
    auto s = a->second.sections.find(lower(section));
    return s == a->second.sections.end() ? nullptr : &s->second.keys;
  }
  std::map<std::string, App> apps_;
};

// A static inside a function is built at the first call, so the slot can be used during the
// start-up of other files.
std::unique_ptr<SettingsBackend>& backend_slot() {
  static std::unique_ptr<SettingsBackend> b;
  return b;
}

}  // namespace

std::unique_ptr<SettingsBackend> make_ini_settings_backend(const std::string& folder) {
  return std::make_unique<IniBackend>(folder.empty() ? path_join(appdata_dir(), "qor-settings") : folder);
}

std::unique_ptr<SettingsBackend> make_memory_settings_backend() { return std::make_unique<MemoryBackend>(); }

// Also makes a new INI backend after a null one was installed.
SettingsBackend& settings() {
  auto& b = backend_slot();
  if (!b) b = make_ini_settings_backend();
  return *b;
}

// Destroys the backend held before, so references obtained from settings() end here.
void set_settings_backend(std::unique_ptr<SettingsBackend> backend) { backend_slot() = std::move(backend); }

// The default stands in only for a missing key; a stored empty text is returned as empty.
std::string settings_get(const std::string& app, const std::string& section, const std::string& key,
                         const std::string& default_value) {
  std::string v;
  return settings().get(app, section, key, v) ? v : default_value;
}

bool settings_exists(const std::string& app, const std::string& section, const std::string& key) {
  std::string v;
  return settings().get(app, section, key, v);
}

void settings_save(const std::string& app, const std::string& section, const std::string& key,
                   const std::string& value) {
  settings().save(app, section, key, value);
}

void settings_delete_key(const std::string& app, const std::string& section, const std::string& key) {
  settings().delete_key(app, section, key);
}

void settings_delete_section(const std::string& app, const std::string& section) {
  settings().delete_section(app, section);
}

SettingsPairs settings_list_section(const std::string& app, const std::string& section) {
  return settings().list_section(app, section);
}

std::vector<std::string> settings_list_sections(const std::string& app) {
  return settings().list_sections(app);
}

std::vector<std::string> settings_list_apps() { return settings().list_apps(); }

}  // namespace qor::platform
