#include "PostgresServer.h"

#include "service/PostgresConnection.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace vmp::service::test {
namespace {

constexpr const char* kSuperUser = "velmora";

std::string serverBinaries() {
    std::string newest;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ignored))
        if (std::filesystem::exists(entry.path() / "bin" / "initdb") && entry.path().string() > newest)
            newest = entry.path().string();
    return newest.empty() ? newest : newest + "/bin/";
}

// PostgreSQL refuses to run as root, and CI runs as root: there the server
// runs as "nobody" through setpriv (util-linux), which needs no login shell
// or home folder; an ordinary user runs it directly. Changing the user clears
// the parent-death signal, so setpriv sets it again: a crashed test takes its
// server with it (SIGQUIT is PostgreSQL's immediate shutdown).
std::vector<std::string> asServerUser(std::vector<std::string> command) {
    if (geteuid() != 0) return command;
    std::vector<std::string> wrapped = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                                        "--clear-groups",   "--pdeathsig",    "QUIT"};
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    return wrapped;
}

void giveToServerUser(const std::string& path) {
    mkdir(path.c_str(), 0700);
    if (geteuid() == 0) (void)chown(path.c_str(), 65534, 65534);
}

}  // namespace

PostgresServer::PostgresServer() {
    const std::string bin = serverBinaries();
    if (bin.empty()) {
        error_ = "no PostgreSQL server installed (Debian package postgresql)";
        return;
    }
    chmod(folder_.path().c_str(), 0755);  // the server user must reach its folders
    giveToServerUser(folder_.file("data"));
    giveToServerUser(folder_.file("socket"));
    const auto init =
        runCommand(asServerUser({bin + "initdb", "-D", folder_.file("data"), "-U", kSuperUser, "-A", "trust",
                                 "-E", "UTF8", "--no-sync", "--no-instructions"}));
    if (init.exitCode != 0) {
        error_ = "initdb failed: " + init.errors;
        return;
    }
    // fsync off: the data is thrown away, and tests run faster without it.
    server_.start(asServerUser({bin + "postgres", "-D", folder_.file("data"), "-k", folder_.file("socket"),
                                "-c", "listen_addresses=", "-c", "fsync=off", "-c", "max_connections=200"}),
                  {}, folder_.file("server.out"), folder_.file("server.log"));
    if (!waitUntilAccepting())
        error_ = "the server did not start: " + readTextFile(folder_.file("server.log"));
}

PostgresServer::~PostgresServer() {
    server_.stop();
}

std::string PostgresServer::conninfo(const std::string& database) const {
    return "host=" + folder_.file("socket") + " user=" + kSuperUser + " dbname=" + database;
}

bool PostgresServer::waitUntilAccepting() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline && !server_.wait(0)) {
        try {
            PostgresConnection probe(conninfo("postgres"));
            return true;
        } catch (const SqlError&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    return false;
}

std::string PostgresServer::createDatabase() {
    const std::string name = "velmora_test_" + std::to_string(++databases_);
    PostgresConnection(conninfo("postgres")).query("CREATE DATABASE " + name, {});
    return conninfo(name);
}

}  // namespace vmp::service::test
