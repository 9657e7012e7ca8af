// Copies a database's write-ahead log back into its file on a thread of its own, with a
// connection of its own, so that a commit of many pages does not wait for that copy (and its
// fsync). SQLite would otherwise run it inside the commit that makes the log long.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace engine {

class BackgroundCheckpointer {
public:
    // SQLite's own threshold: a log of this many pages is copied back.
    static constexpr int kLogPages = 1000;

    explicit BackgroundCheckpointer(std::string path) : path_(std::move(path)) {}
    ~BackgroundCheckpointer();   // waits for a copy under way, then closes its connection
    BackgroundCheckpointer(const BackgroundCheckpointer&) = delete;
    BackgroundCheckpointer& operator=(const BackgroundCheckpointer&) = delete;

    // Made `db`'s commit hook for the log: a commit that leaves the log at kLogPages or more
    // wakes the copier. Replaces SQLite's automatic checkpoint on that connection.
    void Watch(sqlite3* db);

private:
    static int AfterCommit(void* self, sqlite3* db, const char* schema, int logPages);
    void Wake();
    void CopyWhenWoken();

    std::string path_;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool wake_ = false, stop_ = false;
    std::thread thread_;   // started by the first wake
};

}  // namespace engine
