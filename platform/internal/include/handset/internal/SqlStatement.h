// A prepared SQLite statement that finalizes itself, with binding by position.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "handset/Text.h"
#include "handset/internal/HostCalls.h"

#pragma GCC visibility push(default)

namespace handset {

class SqlStatement {
 public:
  SqlStatement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~SqlStatement() { sqlite3_finalize(stmt_); }
  SqlStatement(const SqlStatement&) = delete;
  SqlStatement& operator=(const SqlStatement&) = delete;

  bool Prepared() const { return stmt_ != nullptr; }

  void Bind(int index, int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
  // Text, kept as UTF-8 text. It is converted here rather than by SQLite so that a carried
  // byte (a name's byte that is no UTF-8) is stored as that byte and read back as itself,
  // where SQLite would turn it into U+FFFD.
  void BindText(int index, std::u16string_view text) {
    const std::string utf8 = Utf16ToUtf8(text);
    sqlite3_bind_text64(stmt_, index, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  // Bytes as a blob; an empty range is an empty blob, never NULL.
  void BindBlob(int index, const void* data, size_t size) {
    if (size == 0)
      sqlite3_bind_zeroblob(stmt_, index, 0);
    else
      sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_TRANSIENT);
  }

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return stmt_ == nullptr ? SQLITE_ERROR : host::SqlStep(stmt_); }

  int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::u16string Text(int column) const {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    int bytes = sqlite3_column_bytes(stmt_, column);
    return p == nullptr ? std::u16string() : Utf8ToUtf16(std::string_view(p, static_cast<size_t>(bytes)));
  }
  const uint8_t* Blob(int column, size_t& size) const {
    const void* p = sqlite3_column_blob(stmt_, column);
    size = static_cast<size_t>(sqlite3_column_bytes(stmt_, column));
    return static_cast<const uint8_t*>(p);
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace handset

#pragma GCC visibility pop
