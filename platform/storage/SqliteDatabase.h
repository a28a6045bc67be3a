#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace kovra {

// An SQLite failure, with the library's result code so that callers can tell
// a full or read-only disk from a damaged file.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& what) : std::runtime_error(what), m_code(code) {}
    int code() const { return m_code; }
    // The disk cannot take more (full, read-only, failing): the data is fine.
    bool diskProblem() const;
    // The file is not a database or its pages do not hold together.
    bool damagedFile() const;

private:
    int m_code;
};

class SqliteDatabase;

// One prepared statement; bind by position from 1, step, read columns from 0.
class SqliteStatement {
public:
    SqliteStatement(SqliteDatabase& database, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& bind(int index, std::int64_t value);
    SqliteStatement& bind(int index, std::string_view text);
    SqliteStatement& bindBlob(int index, std::string_view bytes);

    // True while a row is there to read. At the end (or on an error) the
    // statement is reset, ready for new values.
    bool step();
    // Runs a statement that returns no rows; it can then be bound and run again.
    void run();
    // Back to its start, without its values.
    void reset();

    std::int64_t integer(int column) const;
    std::string text(int column) const;

private:
    SqliteDatabase& m_database;
    sqlite3_stmt* m_statement = nullptr;
};

// A connection to one SQLite database file (or ":memory:"). Not shared
// between threads: its owner locks around it.
class SqliteDatabase {
public:
    explicit SqliteDatabase(const std::string& path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    void execute(std::string_view sql);
    // A statement prepared once for the connection's life (a page call's
    // statements would otherwise be parsed again on every call), reset when
    // the handle goes: a statement left on a row would hold its read
    // transaction open.
    class Reused {
    public:
        explicit Reused(SqliteStatement& statement) : m_statement(statement) {}
        ~Reused() { m_statement.reset(); }
        Reused(const Reused&) = delete;
        Reused& operator=(const Reused&) = delete;
        SqliteStatement* operator->() { return &m_statement; }
        SqliteStatement& operator*() { return m_statement; }

    private:
        SqliteStatement& m_statement;
    };
    Reused reuse(std::string_view sql);
    // The first column of the first row, as text; nullopt without a row.
    std::optional<std::string> queryText(std::string_view sql);
    std::int64_t changes() const;
    std::int64_t lastInsertId() const;
    // Called after each commit of this connection with the frames the
    // write-ahead log then holds. The connection then checkpoints by itself
    // only when the hook returns true: the caller has taken that over.
    using CommitHook = std::function<bool(int logFrames)>;
    void onCommit(CommitHook hook);

    [[noreturn]] void fail(int code, std::string_view doing) const;
    sqlite3* handle() { return m_handle; }

private:
    sqlite3* m_handle = nullptr;
    std::unique_ptr<CommitHook> m_commitHook;
    std::map<std::string, std::unique_ptr<SqliteStatement>, std::less<>> m_reused;
};

// BEGIN IMMEDIATE ... COMMIT, rolled back when left without commit().
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDatabase& database);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    void commit();

private:
    SqliteDatabase& m_database;
    bool m_done = false;
};

} // namespace kovra
