#include "platform/storage/SqliteDatabase.h"

#include <sqlite3.h>
#include <unistd.h>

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

namespace {

// About five seconds in all, as sqlite3_busy_timeout(5000) would wait; but
// where SQLite's own handler sleeps a millisecond at once and longer after,
// this one looks again every 25 µs for the first few milliseconds: a commit
// holds the lock for about one sync of the disk, often much less.
int retryWhileBusy(void*, int attempts) {
    constexpr int promptAttempts = 200;
    constexpr int slowAttempts = 1000;
    if (attempts >= promptAttempts + slowAttempts)
        return 0;
    usleep(attempts < promptAttempts ? 25 : 5000);
    return 1;
}

} // namespace

SqliteDatabase::SqliteDatabase(const std::string& path) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    const int status = sqlite3_open_v2(path.c_str(), &m_handle, flags, nullptr);
    if (status != SQLITE_OK) {
        const std::string message = m_handle ? sqlite3_errmsg(m_handle) : sqlite3_errstr(status);
        sqlite3_close(m_handle);
        m_handle = nullptr;
        throw SqliteError(status, "cannot open " + path + ": " + message);
    }
    sqlite3_extended_result_codes(m_handle, 1);
    // Another connection may hold the write lock for a moment.
    sqlite3_busy_handler(m_handle, retryWhileBusy, nullptr);
}

SqliteDatabase::~SqliteDatabase() {
    m_reused.clear();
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

SqliteDatabase::Reused SqliteDatabase::reuse(std::string_view sql) {
    auto found = m_reused.find(sql);
    if (found == m_reused.end())
        found = m_reused.emplace(std::string(sql), std::make_unique<SqliteStatement>(*this, sql)).first;
    return Reused(*found->second);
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

void SqliteDatabase::onCommit(CommitHook hook) {
    // Kept where SQLite's pointer to it stays valid for the connection's life.
    m_commitHook = std::make_unique<CommitHook>(std::move(hook));
    sqlite3_wal_hook(
        m_handle,
        [](void* hook, sqlite3* handle, const char* database, int logFrames) {
            // A busy checkpoint (another one runs) is no failure of the commit.
            if ((*static_cast<CommitHook*>(hook))(logFrames))
                sqlite3_wal_checkpoint_v2(handle, database, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            return SQLITE_OK;
        },
        m_commitHook.get());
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

void SqliteStatement::reset() {
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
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
    m_database.reuse("BEGIN IMMEDIATE")->run();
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
    m_database.reuse("COMMIT")->run();
    m_done = true;
}

} // namespace kovra
