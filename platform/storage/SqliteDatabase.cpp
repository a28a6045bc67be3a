/*
 * Wraps SQLite's C interface in objects that free what they hold and report failures as
 * SqliteError. A connection is opened first, and statements and transactions keep a reference to
 * it, so it must outlive them. A statement is bound, then stepped, and its columns are read while
 * step() has a row. Failures in preparing, binding or stepping go through the connection's fail(),
 * while execute() throws its own error, also for the transaction's commands.
 */
#include "platform/storage/SqliteDatabase.h"

#include <sqlite3.h>

namespace kovra {

bool SqliteError::diskProblem() const {
    // The low byte of an extended code is the primary one: 266, a failed read, gives 266 & 0xff =
    // 10, which is SQLITE_IOERR.
    switch (m_code & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return true;
    default:
        return false;
    }
}

bool SqliteError::damagedFile() const {
    const int primary = m_code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

SqliteDatabase::SqliteDatabase(const std::string& path) {
    // NOMUTEX leaves out SQLite's own lock on the connection; NOFOLLOW refuses a path that is a
    // symbolic link.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    const int status = sqlite3_open_v2(path.c_str(), &m_handle, flags, nullptr);
    if (status != SQLITE_OK) {
        // A failed open usually still yields a handle. Its message is copied before the close that
        // frees it, and the close happens here because no destructor runs when a constructor
        // throws.
        const std::string message = m_handle ? sqlite3_errmsg(m_handle) : sqlite3_errstr(status);
        sqlite3_close(m_handle);
        m_handle = nullptr;
        throw SqliteError(status, "cannot open " + path + ": " + message);
    }
    sqlite3_extended_result_codes(m_handle, 1);
    // Another process of the till may hold the write lock for a moment.
    sqlite3_busy_timeout(m_handle, 5000);
}

SqliteDatabase::~SqliteDatabase() {
    sqlite3_close_v2(m_handle);
}

void SqliteDatabase::fail(int code, std::string_view doing) const {
    throw SqliteError(code, std::string(doing) + ": " + sqlite3_errmsg(m_handle));
}

void SqliteDatabase::execute(std::string_view sql) {
    char* error = nullptr;
    // sqlite3_exec needs a terminated string, which a view does not promise. It runs several
    // statements in turn, stops at the first failure and drops any rows.
    const int status = sqlite3_exec(m_handle, std::string(sql).c_str(), nullptr, nullptr, &error);
    if (status != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errstr(status);
        sqlite3_free(error);
        throw SqliteError(status, message);
    }
}

std::optional<std::string> SqliteDatabase::queryText(std::string_view sql) {
    SqliteStatement statement(*this, sql);
    if (!statement.step())
        return std::nullopt;
    // A NULL in that column gives an empty string; nullopt means only that there was no row.
    return statement.text(0);
}

std::int64_t SqliteDatabase::changes() const {
    return sqlite3_changes64(m_handle);
}

std::int64_t SqliteDatabase::lastInsertId() const {
    return sqlite3_last_insert_rowid(m_handle);
}

SqliteStatement::SqliteStatement(SqliteDatabase& database, std::string_view sql) : m_database(database) {
    // The length is passed, so the view needs no terminator. Only the first statement in the text
    // is compiled.
    const int status = sqlite3_prepare_v2(database.handle(), sql.data(), static_cast<int>(sql.size()),
                                          &m_statement, nullptr);
    if (status != SQLITE_OK)
        database.fail(status, "cannot prepare a statement");
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_statement);
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
    const int status = sqlite3_bind_int64(m_statement, index, value);
    if (status != SQLITE_OK)
        m_database.fail(status, "cannot bind a value");
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may be gone before
    // step().
    const int status =
        sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (status != SQLITE_OK)
        m_database.fail(status, "cannot bind a value");
    return *this;
}

SqliteStatement& SqliteStatement::bindBlob(int index, std::string_view bytes) {
    const int status = sqlite3_bind_blob64(m_statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    if (status != SQLITE_OK)
        m_database.fail(status, "cannot bind a value");
    return *this;
}

bool SqliteStatement::step() {
    // The status is kept across the reset so that the end and an error can still be told apart.
    // The reset leaves bound values in place until they are bound anew.
    const int status = sqlite3_step(m_statement);
    if (status == SQLITE_ROW)
        return true;
    // Ready to be bound and run again, as statements in a loop are.
    sqlite3_reset(m_statement);
    if (status == SQLITE_DONE)
        return false;
    m_database.fail(status, "statement failed");
}

void SqliteStatement::run() {
    while (step()) {
    }
    // SQLite refuses new bindings until a statement that ran is reset.
    sqlite3_reset(m_statement);
}

std::int64_t SqliteStatement::integer(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

std::string SqliteStatement::text(int column) const {
    // Blob or text alike: the bytes as stored.
    const void* data = sqlite3_column_blob(m_statement, column);
    // Asked after the blob call, which may convert the value, so that the size fits the bytes
    // returned. NULL and an empty blob both give a null pointer.
    const int size = sqlite3_column_bytes(m_statement, column);
    return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
}

SqliteTransaction::SqliteTransaction(SqliteDatabase& database) : m_database(database) {
    // IMMEDIATE takes the write lock now, so any wait for another writer happens here and not at
    // the first write.
    m_database.execute("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction() {
    if (m_done)
        return;
    try {
        m_database.execute("ROLLBACK");
    } catch (const SqliteError&) {
        // Nothing was committed; a failed rollback leaves the same.
    }
}

void SqliteTransaction::commit() {
    m_database.execute("COMMIT");
    // Set only after COMMIT succeeds; if it throws, the destructor still rolls back.
    m_done = true;
}

} // namespace kovra
