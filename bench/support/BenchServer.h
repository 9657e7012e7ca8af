// The PostgreSQL server of a benchmark run: MHOSP_BENCH_PG=postgresql://USER@HOST:PORT/ (its
// databases are seeded once and kept), else a throw-away cluster of scripts/pg-test-cluster.sh
// (MHOSP_PG_CLUSTER_SCRIPT) that lives as long as the benchmark. A throw-away cluster runs with
// fsync on, as the server is deployed (the tests' cluster keeps it off).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace bench {

class TBenchServer {
public:
    struct ThrowAway {};

    // `name` tells the throw-away clusters of two benchmarks apart.
    explicit TBenchServer(const std::string& name)
    {
        if (const char* url = std::getenv("MHOSP_BENCH_PG")) {
            url_ = url;
            return;
        }
        Start((std::filesystem::temp_directory_path() / ("mhosp-pg-" + name)).string());
    }
    // A throw-away cluster kept under `state` whatever MHOSP_BENCH_PG names: a run that restarts
    // its server.
    TBenchServer(const std::filesystem::path& state, ThrowAway) { Start(state.string()); }
    ~TBenchServer()
    {
        if (!state_.empty()) Script("stop");
    }
    TBenchServer(const TBenchServer&) = delete;
    TBenchServer& operator=(const TBenchServer&) = delete;

    std::string Url(const std::string& database) const { return url_ + database; }
    void Restart() { Script("restart"); }

private:
    void Start(const std::string& state)
    {
        state_ = state;
        Script("start");
        std::ifstream in(state_ + "/url");
        std::getline(in, url_);
        setenv("PGPASSFILE", (state_ + "/pgpass").c_str(), 1);
    }
    void Script(const std::string& command)
    {
        const std::string line = "MHOSP_PG_FSYNC=on bash " MHOSP_PG_CLUSTER_SCRIPT " " + command + " " + state_;
        if (std::system(line.c_str()) != 0) throw std::runtime_error("failed: " + line);
    }
    std::string url_, state_;
};

}  // namespace bench
