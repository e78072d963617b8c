/*
 * Looks up records in CSV tables that are kept open or in memory for the process. A query goes
 * through ready, which finds or opens the table and loads it once; gtCSVScanFile then searches it
 * and stores the hit as the table's current record, on which the field getters build. Returned
 * pointers lead into that table and last until a later scan changes its record or the table is
 * dropped. The table list, the hook and the path buffer are shared statics without a lock of their
 * own, so callers have to serialize their calls.
 */
#include "codecs/tiff/geotiff/GeoTiffCsv.h"

#include <cpl_serv.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "codecs/common/NameText.h"
#include "codecs/tiff/TiffFormatCodec.h"
#include "platform/Utf16.h"

namespace GeoTiffCsv {

namespace {

constexpr std::size_t kMaxPathUnits = 1024;

// A table starts with an open file. After a full load the text and line starts replace the file;
// after a failed load the file stays open and is scanned for each search.
struct Table {
  std::u16string name;
  std::FILE* file = nullptr;
  Fields header;
  Fields current;
  bool hasCurrent = false;
  bool loaded = false;
  bool fromFile = false;  // the text could not be read whole: scan the file
  std::string text;
  std::vector<std::size_t> lines;  // record starts after the header
  std::vector<int> index;          // first field of each record; empty unless ascending
};

// The tables are held by pointer, so a Table* stays valid when an insertion at the front moves the
// list's elements.
std::vector<std::unique_ptr<Table>>& tables() {
  static std::vector<std::unique_ptr<Table>> list;  // newest first
  return list;
}

CsvFileNameHook& hookSlot() {
  static CsvFileNameHook hook = nullptr;
  return hook;
}

// Holds the last path built; the next geoTiffCsvFileName call overwrites it, so callers must use
// or copy the result before then.
std::u16string& pathBuffer() {
  static std::u16string buffer;
  return buffer;
}

char16_t fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool equalIgnoringCase(const std::u16string& a, const char16_t* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  // Both texts must end together; otherwise "gcs" would match "gcs.csv".
  return i == a.size() && b[i] == 0;
}

// One record from a file, reading across quoted line breaks; false at the end.
bool readFileRecord(std::FILE* file, Fields& out) {
  std::string record;
  bool quoted = false;
  int c;
  bool any = false;
  while ((c = std::fgetc(file)) != EOF) {
    any = true;
    // A doubled quote flips the state twice and so leaves it unchanged. The quotes stay in the
    // record because parseCsvRecord needs them.
    if (c == '"') quoted = !quoted;
    if (c == '\n' && !quoted) break;
    record.push_back(static_cast<char>(c));
  }
  // An empty line still counts as a record; only the end of the file gives false.
  if (!any) return false;
  parseCsvRecord(record, 0, out);
  return true;
}

bool matches(const Fields& fields, int keyField, const char* value, int criteria) {
  // A record too short to have the key field simply doesn't match.
  if (keyField < 0 || static_cast<std::size_t>(keyField) >= fields.size()) return false;
  const std::string& field = fields[static_cast<std::size_t>(keyField)];
  switch (criteria) {
    case CriteriaExact: return field == value;
    case CriteriaApproximate: return strcasecmp(field.c_str(), value) == 0;
    // Compares by number, so "04326" equals "4326", and text without leading digits counts as 0.
    case CriteriaInteger: return std::atoi(field.c_str()) == std::atoi(value);
    default: return false;
  }
}

Table* openCsvTable(const char16_t* name) {
  if (!name || !*name) return nullptr;
  // A table already open is reused under any ASCII casing of its name, without touching the disk.
  for (auto& t : tables())
    if (equalIgnoringCase(t->name, name)) return t.get();
  const std::string path = Platform::toUtf8(name);
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (!file) return nullptr;
  auto table = std::make_unique<Table>();
  table->name = name;
  table->file = file;
  readFileRecord(file, table->header);
  tables().insert(tables().begin(), std::move(table));
  return tables().front().get();
}

void loadCsvTable(Table& t) {
  if (t.loaded || !t.file) return;
  // Set before the read, so a failed load is not tried again on each lookup.
  t.loaded = true;
  std::FILE* f = t.file;
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  std::string text;
  bool ok = size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    text.resize(static_cast<std::size_t>(size));
    ok = std::fread(text.data(), 1, text.size(), f) == text.size();
  }
  if (!ok) {
    const std::string path = Platform::toUtf8(t.name);
    gtCPLError(CE_Failure, CPLE_FileIO, "Read of file %s failed.", path.c_str());
    // The file is left open on purpose here, since gtCSVScanFile reads it record by record from
    // now on.
    t.fromFile = true;
    return;
  }
  t.text = std::move(text);
  std::size_t at = 0;
  Fields fields;
  at = parseCsvRecord(t.text, 0, fields);  // the header
  bool ascending = true;
  while (at < t.text.size()) {
    const std::size_t start = at;
    at = parseCsvRecord(t.text, at, fields);
    // A blank line parses to one empty field and gets no entry.
    if (fields.empty() || (fields.size() == 1 && fields[0].empty())) continue;
    t.lines.push_back(start);
    const int key = std::atoi(fields[0].c_str());
    // Equal keys are allowed, a smaller one is not: 4001, 4003, 4002 drops the whole index and
    // searches become linear. While it is kept, index and lines match position by position.
    if (ascending && !t.index.empty() && key < t.index.back()) ascending = false;
    if (ascending) t.index.push_back(key);
  }
  if (!ascending) t.index.clear();
  std::fclose(t.file);
  t.file = nullptr;
}

Table* ready(const char16_t* name) {
  Table* t = openCsvTable(name);
  if (t) loadCsvTable(*t);
  return t;
}

// Pointers to the table, its current record or its fields are dead after this.
void destroy(std::size_t position) {
  auto& list = tables();
  if (list[position]->file) std::fclose(list[position]->file);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(position));
}

}  // namespace

// Returns the offset just past the record's line break, where the next one starts. The text a,"b
// ""c""",d gives the fields a, b "c" and d. Carriage returns outside quotes are dropped, while
// commas and line breaks inside quotes are data.
std::size_t parseCsvRecord(const std::string& text, std::size_t from, Fields& out) {
  out.clear();
  std::string field;
  bool quoted = false;
  std::size_t i = from;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field.push_back('"');
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field.push_back(c);
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      out.push_back(field);
      field.clear();
    } else if (c == '\n') {
      ++i;
      break;
    } else if (c != '\r') {
      field.push_back(c);
    }
  }
  // The last field has no comma after it and is added here, even when empty, so a record has at
  // least one field.
  out.push_back(field);
  return i;
}

int openTableCount() { return static_cast<int>(tables().size()); }

CsvFileNameHook gtSetCSVFilenameHook(CsvFileNameHook hook) {
  // A null hook removes the current one, and gtCSVFilename then answers null.
  hookSlot() = hook;
  return hook;
}

const char16_t* gtCSVFilename(const char16_t* tableName) {
  return hookSlot() ? hookSlot()(tableName) : nullptr;
}

const char16_t* geoTiffCsvFileName(const char16_t* tableName) {
  std::u16string& out = pathBuffer();
  out.clear();
  const std::u16string folder = nameText(geoTiffCsvFolderSetting());
  // Folder "/data/csv" and table "gcs.csv" give "/data/csv/gcs.csv". With no folder or table name
  // the result is an empty string, which openCsvTable refuses.
  if (!folder.empty() && tableName) {
    out = folder;
    if (out.back() != u'/' && out.back() != u'\\') out.push_back(u'/');
    out += tableName;
    // A path that is too long is dropped whole, since a shortened one could name another file.
    if (out.size() > kMaxPathUnits) out.clear();
  }
  return out.c_str();
}

const Fields* gtCSVScanFile(const char16_t* name, int keyField, const char* value, int criteria) {
  if (keyField < 0 || !value) return nullptr;
  Table* t = ready(name);
  if (!t) return nullptr;
  // Repeated questions about the same record, such as several fields of one code, are answered
  // without a search.
  if (t->hasCurrent && matches(t->current, keyField, value, criteria)) return &t->current;
  // Cleared first, so a search that finds nothing leaves no stale record behind.
  t->hasCurrent = false;
  Fields fields;
  if (t->fromFile && t->file) {
    // Earlier searches leave the file position anywhere, so each one starts over and skips the
    // header.
    std::fseek(t->file, 0, SEEK_SET);
    readFileRecord(t->file, fields);  // the header
    while (readFileRecord(t->file, fields)) {
      if (matches(fields, keyField, value, criteria)) {
        t->current = fields;
        t->hasCurrent = true;
        return &t->current;
      }
    }
    return nullptr;
  }
  // The index holds the first field as integers, so it can serve only that field and that
  // comparison.
  if (!t->index.empty() && keyField == 0 && criteria == CriteriaInteger) {
    const int key = std::atoi(value);
    // Finds the first of equal keys; its distance from the start of the index is also its position
    // in lines.
    const auto at = std::lower_bound(t->index.begin(), t->index.end(), key);
    for (auto it = at; it != t->index.end() && *it == key; ++it) {
      parseCsvRecord(t->text, t->lines[static_cast<std::size_t>(it - t->index.begin())], fields);
      if (matches(fields, keyField, value, criteria)) {
        t->current = fields;
        t->hasCurrent = true;
        return &t->current;
      }
    }
    return nullptr;
  }
  // Any other search parses the records in file order, and the first match wins.
  for (std::size_t start : t->lines) {
    parseCsvRecord(t->text, start, fields);
    if (matches(fields, keyField, value, criteria)) {
      t->current = fields;
      t->hasCurrent = true;
      return &t->current;
    }
  }
  return nullptr;
}

int gtCSVGetFileFieldId(const char16_t* name, const char* fieldName) {
  if (!fieldName) return -1;
  Table* t = ready(name);
  if (!t) return -1;
  for (std::size_t i = 0; i < t->header.size(); ++i)
    if (strcasecmp(t->header[i].c_str(), fieldName) == 0) return static_cast<int>(i);
  return -1;
}

const Fields* gtCSVScanFileByName(const char16_t* name, const char* keyFieldName, const char* value,
                                  int criteria) {
  const int field = gtCSVGetFileFieldId(name, keyFieldName);
  if (field == -1) return nullptr;
  return gtCSVScanFile(name, field, value, criteria);
}

const char* gtCSVGetField(const char16_t* name, const char* keyFieldName, const char* keyValue,
                          int criteria, const char* targetField) {
  const Fields* record = gtCSVScanFileByName(name, keyFieldName, keyValue, criteria);
  if (!record) return "";
  // This reads only the header, so the record pointer from the scan above stays valid.
  const int target = gtCSVGetFileFieldId(name, targetField);
  if (target < 0 || static_cast<std::size_t>(target) >= record->size()) return "";
  return (*record)[static_cast<std::size_t>(target)].c_str();
}

void gtCSVDeaccess(const char16_t* name) {
  if (!name) return;
  // The all-tables marker is recognized by its address, not its text, and is checked before the
  // name is compared with any table.
  if (name == kAllTables) {
    while (!tables().empty()) destroy(0);
    return;
  }
  for (std::size_t i = 0; i < tables().size(); ++i) {
    if (equalIgnoringCase(tables()[i]->name, name)) {
      // The next lookup of this name opens and reads the file again.
      destroy(i);
      return;
    }
  }
}

}  // namespace GeoTiffCsv
