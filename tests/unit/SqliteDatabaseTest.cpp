#include "platform/storage/SqliteDatabase.h"

#include "tests/fixtures/TestPaths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace kovra {
namespace {

class SqliteDatabaseTest : public ::testing::Test {
protected:
    SqliteDatabaseTest() {
        SqliteDatabase setup(path);
        setup.queryText("PRAGMA journal_mode=WAL");
        setup.execute("CREATE TABLE t(x); INSERT INTO t VALUES(1)");
    }

    test::TemporaryDirectory directory;
    const std::string path = directory.file("test.db");
};

std::int64_t countOf(SqliteDatabase& database) {
    SqliteDatabase::Reused count = database.reuse("SELECT count(*) FROM t");
    // Left on its row: the handle going must end its read.
    return count->step() ? count->integer(0) : -1;
}

TEST_F(SqliteDatabaseTest, AReusedStatementLeftOnARowSeesTheNextCommitOfAnother) {
    SqliteDatabase reader(path);
    SqliteDatabase writer(path);
    EXPECT_EQ(countOf(reader), 1);
    writer.execute("INSERT INTO t VALUES(2)");
    EXPECT_EQ(countOf(reader), 2);
    // Nor does it keep a write of its own connection from starting.
    SqliteTransaction transaction(reader);
    reader.execute("INSERT INTO t VALUES(3)");
    transaction.commit();
    EXPECT_EQ(countOf(writer), 3);
}

TEST_F(SqliteDatabaseTest, AWriterWaitsForAnotherConnectionsWriteToEnd) {
    SqliteDatabase first(path);
    SqliteDatabase second(path);
    std::atomic<bool> holding = false;
    std::thread other([&] {
        SqliteTransaction transaction(first);
        first.execute("INSERT INTO t VALUES(2)");
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        transaction.commit();
    });
    while (!holding)
        std::this_thread::yield();
    EXPECT_NO_THROW({
        SqliteTransaction transaction(second);
        second.execute("INSERT INTO t VALUES(3)");
        transaction.commit();
    });
    other.join();
    EXPECT_EQ(countOf(second), 3);
}

TEST_F(SqliteDatabaseTest, TellsEachCommitTheFramesItsLogHolds) {
    SqliteDatabase database(path);
    std::vector<int> frames;
    database.onCommit([&](int logFrames) {
        frames.push_back(logFrames);
        return false;
    });
    database.execute("INSERT INTO t VALUES(2)");
    database.execute("INSERT INTO t VALUES(3)");
    ASSERT_EQ(frames.size(), 2U);
    EXPECT_GT(frames[0], 0);
    EXPECT_GT(frames[1], frames[0]);
}

} // namespace
} // namespace kovra
