#include "Checkpointer.h"

#include <sqlite3.h>

namespace engine {

BackgroundCheckpointer::~BackgroundCheckpointer()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    woken_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void BackgroundCheckpointer::Watch(sqlite3* db) { sqlite3_wal_hook(db, &BackgroundCheckpointer::AfterCommit, this); }

int BackgroundCheckpointer::AfterCommit(void* self, sqlite3*, const char*, int logPages)
{
    if (logPages >= kLogPages) static_cast<BackgroundCheckpointer*>(self)->Wake();
    return SQLITE_OK;
}

void BackgroundCheckpointer::Wake()
{
    {
        std::lock_guard lock(mutex_);
        wake_ = true;
        if (!thread_.joinable()) thread_ = std::thread(&BackgroundCheckpointer::CopyWhenWoken, this);
    }
    woken_.notify_one();
}

// PASSIVE: copies what no reader still needs and never waits for readers or writers; a copy
// that another connection is making already is left to it. The log starts again from its
// beginning at the first commit after a complete copy.
void BackgroundCheckpointer::CopyWhenWoken()
{
    sqlite3* db = nullptr;
    // A first read opens the connection's log; until then it sees no log to copy.
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return;   // the committing connection's log simply stays longer
    }
    std::unique_lock lock(mutex_);
    for (;;) {
        woken_.wait(lock, [&] { return wake_ || stop_; });
        if (stop_) break;
        wake_ = false;
        lock.unlock();
        sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
    }
    lock.unlock();
    sqlite3_close_v2(db);
}

}  // namespace engine
