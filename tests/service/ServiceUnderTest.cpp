/*
 * Runs the real service executable as a child process against a fresh store and talks to it over
 * loopback HTTP. The constructor picks the store: either a SQLite file in the object's temporary
 * folder, or a new database on one PostgreSQL server shared by the whole test program. storeOption
 * turns that choice into command-line words, which both command (one-off runs) and start (the
 * long-running serve) append, so each run sees the same store. start must succeed before request
 * or baseUrl are useful, because the base URL is read from the program's output.
 */
#include "ServiceUnderTest.h"

#include "PostgresServer.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace vmp::service::test {
namespace {

// One PostgreSQL server for the whole test program; each test gets its own database.
PostgresServer& sharedPostgres() {
    // A function-local static is built on first use only, so runs that test only SQLite never
    // start PostgreSQL; it is destroyed at program exit, after all tests.
    static PostgresServer server;
    return server;
}

}  // namespace

std::string backendName(const testing::TestParamInfo<Backend>& info) {
    // Only two backends exist, so anything but Sqlite is named Postgres.
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

ServiceUnderTest::ServiceUnderTest(Backend backend) {
    if (backend == Backend::Sqlite) {
        target_.sqliteFile = folder_.file("store.db");
        return;
    }
    // If the shared server reports an error, it is kept and no database is made; callers check
    // error() before using the object.
    error_ = sharedPostgres().error();
    if (error_.empty()) target_.postgresConninfo = sharedPostgres().createDatabase();
}

ServiceUnderTest::~ServiceUnderTest() {
    service_.stop();
}

std::unique_ptr<ServiceUnderTest> ServiceUnderTest::sameStore() const {
    // The private constructor makes the copy share target_ while getting its own temporary folder,
    // child process and base URL; make_unique cannot reach a private constructor, hence the plain
    // new.
    return std::unique_ptr<ServiceUnderTest>(new ServiceUnderTest(target_));
}

std::vector<std::string> ServiceUnderTest::storeOption() const {
    // A non-empty connection string means PostgreSQL; otherwise the SQLite file is used.
    if (!target_.postgresConninfo.empty()) return {"--postgres", target_.postgresConninfo};
    return {"--db", target_.sqliteFile};
}

CommandResult ServiceUnderTest::command(const std::vector<std::string>& words, const std::string& input,
                                        bool withStore) const {
    std::vector<std::string> arguments = {VMP_SERVICE_EXECUTABLE};
    arguments.insert(arguments.end(), words.begin(), words.end());
    if (withStore)
        for (const auto& word : storeOption()) arguments.push_back(word);
    return runCommand(arguments, input);
}

bool ServiceUnderTest::start(const std::vector<std::string>& extra) {
    std::vector<std::string> arguments = {VMP_SERVICE_EXECUTABLE, "serve", "--listen", "127.0.0.1:0"};
    for (const auto& word : storeOption()) arguments.push_back(word);
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    std::filesystem::remove(folder_.file("serve.out"));  // a restart must not read the last run's address
    if (!service_.start(arguments, {}, folder_.file("serve.out"), folder_.file("serve.log"))) return false;
    // The program prints the bound address once it accepts connections.
    const std::string marker = "listening on ";
    // Polls the output file every 10 ms for up to 20 s, and stops early as soon as wait(0) is
    // true.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && !service_.wait(0)) {
        const std::string output = readTextFile(folder_.file("serve.out"));
        if (const auto at = output.find(marker);
            at != std::string::npos && output.find(' ', at + marker.size()) != std::string::npos) {
            baseUrl_ =
                output.substr(at + marker.size(), output.find(' ', at + marker.size()) - at - marker.size());
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the service did not start: " << readTextFile(folder_.file("serve.log"));
    return false;
}

Answer ServiceUnderTest::request(const std::string& method, const std::string& path, const std::string& body,
                                 const std::string& token, const httplib::Headers& headers) const {
    // A new client is made for each request, with a 30 s read timeout. The CA path is set only
    // after trustCertificate, so HTTPS requests then check the server against that file.
    httplib::Client client(baseUrl_);
    client.set_read_timeout(30, 0);
    if (!caCertificate_.empty()) client.set_ca_cert_path(caCertificate_);
    httplib::Request request;
    request.method = method;
    request.path = path;
    request.headers = headers;
    if (!token.empty()) request.headers.emplace("Authorization", "Bearer " + token);
    // Any non-empty body gets a JSON content type added to the headers.
    if (!body.empty()) {
        request.body = body;
        request.headers.emplace("Content-Type", "application/json");
    }
    const auto result = client.send(request);
    Answer answer;
    // A failed connection leaves status at 0 and puts the httplib error text into body, so
    // assertions on status print why.
    if (!result) {
        answer.body = "no answer: " + httplib::to_string(result.error());
        return answer;
    }
    answer.status = result->status;
    answer.body = result->body;
    answer.headers = result->headers;
    // Parses without exceptions: a body that is not JSON, such as an HTML page or a download,
    // gives a discarded value instead of throwing.
    answer.json = nlohmann::json::parse(result->body, nullptr, false);
    return answer;
}

Answer ServiceUnderTest::requestJson(const std::string& method, const std::string& path,
                                     const nlohmann::json& body, const std::string& token) const {
    return request(method, path, body.dump(), token);
}

std::vector<SqlRow> ServiceUnderTest::execute(const std::string& sql) const {
    std::vector<SqlRow> rows;
    // Opens its own connection to the store for each call and runs the SQL inside one transaction,
    // without going through the service.
    Database::open(target_)->transaction([&](SqlConnection& db) { rows = db.query(sql, {}); });
    return rows;
}

}  // namespace vmp::service::test
