// Connection, reconnection, the rows' transaction and COPY.
#include "platform/postgres/pg_session.h"

#include <chrono>
#include <map>
#include <thread>

#include "gis/error.h"
#include "platform/postgres/pg_errors.h"

namespace durv::platform::postgres {

namespace {

// libpq would print the server's notices on stderr; DURV reports what matters itself.
void quietNotices(void*, const char*) {}

// COPY lines are handed to libpq in chunks of about this size: one CopyData message for a
// couple of hundred rows rather than one a row, yet small enough (libpq sends 8 KiB at a time)
// that the server starts on a gage's rows while the rest are still being made.
constexpr std::size_t kCopyChunk = 8 * 1024;

bool succeeded(const PGresult* result) {
    const ExecStatusType status = PQresultStatus(result);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

}  // namespace

ConnectionPtr openReadOnlyConnection(const Target& target) {
    ConnectionPtr conn(PQconnectdb(target.conninfo.c_str()));
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK) throwConnectError(conn.get(), target.display);
    PQsetNoticeProcessor(conn.get(), quietNotices, nullptr);
    ResultPtr settings(PQexec(conn.get(), "SET DateStyle = ISO, YMD; SET TimeZone = 'UTC'; SET client_encoding = 'UTF8'; "
                                          "SET default_transaction_read_only = on"));
    if (PQresultStatus(settings.get()) != PGRES_COMMAND_OK)
        throwStatementError(conn.get(), settings.get(), "set up a connection to " + target.display);
    return conn;
}

std::shared_ptr<Session> Session::of(const Target& target) {
    static std::map<std::string, std::weak_ptr<Session>> open;
    auto& slot = open[target.conninfo];
    if (auto live = slot.lock()) return live;
    auto session = std::make_shared<Session>(target);
    slot = session;
    return session;
}

Session::Session(Target target) : target_(std::move(target)) {}

Session::~Session() {
    try {
        commit("commit the rows written to " + target_.display);
    } catch (...) {
        // Nothing can be reported from here; the rows were never committed.
    }
}

PGconn* Session::connection(const std::string& what) {
    if (conn_ && PQstatus(conn_.get()) == CONNECTION_OK) return conn_.get();
    // The rows pending on the dropped connection are gone: say so rather than reconnect quietly.
    if (inTransaction_) throwConnectionLost(dropConnection().get(), what);
    conn_.reset(PQconnectdb(target_.conninfo.c_str()));
    if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK) {
        ConnectionPtr failed = std::move(conn_);
        throwConnectError(failed.get(), target_.display);
    }
    PQsetNoticeProcessor(conn_.get(), quietNotices, nullptr);
    // Dates as YYYY-MM-DD and texts in UTF-8, whatever the server's or the user's defaults.
    ResultPtr settings(PQexec(conn_.get(), "SET DateStyle = ISO, YMD; SET TimeZone = 'UTC'; SET client_encoding = 'UTF8'"));
    if (!succeeded(settings.get())) fail(settings.get(), "set up the connection to " + target_.display);
    return conn_.get();
}

std::optional<std::string> Session::unreachable() {
    if (inTransaction_) return std::nullopt;
    try {
        execReconnecting("SELECT 1", {}, "reach " + target_.display);
        return std::nullopt;
    } catch (const HostError& e) {
        if (e.number() == err::GdbConnection) return e.description();
        return std::nullopt;  // reached, but refusing: not a matter of reaching it
    }
}

ResultPtr Session::exec(const std::string& sql, const Params& params, const std::string& what) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
    return ResultPtr(PQexecParams(connection(what), sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                  nullptr, nullptr, 0));
}

void Session::fail(const PGresult* result, const std::string& what) {
    PGconn* conn = conn_.get();
    if (conn && PQstatus(conn) == CONNECTION_BAD) {
        // Keep the message, drop the connection: the next operation connects anew.
        const ConnectionPtr dropped = dropConnection();
        throwStatementError(dropped.get(), result, what);
    }
    throwStatementError(conn, result, what);
}

ConnectionPtr Session::dropConnection() noexcept {
    ++rollbacks_;
    inTransaction_ = false;
    inSection_ = false;
    copySql_.clear();
    copyData_.clear();
    return std::move(conn_);
}

ResultPtr Session::execReconnecting(const std::string& sql, const Params& params, const std::string& what) {
    for (int attempt = 0;; ++attempt) {
        ResultPtr result = exec(sql, params, what);
        if (succeeded(result.get())) return result;
        if (attempt == 0 && PQstatus(conn_.get()) == CONNECTION_BAD) {
            conn_.reset();
            continue;
        }
        fail(result.get(), what);
    }
}

ResultPtr Session::query(const std::string& sql, const Params& params, const std::string& what) {
    commit(what);
    return execReconnecting(sql, params, what);
}

void Session::transaction(const std::vector<Statement>& statements, const std::string& what) {
    commit(what);
    begin(what);
    try {
        for (const Statement& s : statements) {
            ResultPtr result = exec(s.sql, s.params, what);
            if (!succeeded(result.get())) fail(result.get(), what);
        }
    } catch (...) {
        abandon();
        throw;
    }
    commit(what);
}

void Session::begin(const std::string& what) {
    if (inTransaction_) return;
    execReconnecting("BEGIN", {}, what);
    inTransaction_ = true;
}

void Session::sendCopyData(const std::string& what) {
    if (copyData_.empty()) return;
    const int sent = PQputCopyData(conn_.get(), copyData_.data(), static_cast<int>(copyData_.size()));
    copyData_.clear();
    if (sent != 1) {
        copySql_.clear();
        fail(nullptr, what);
    }
}

void Session::endCopy(const std::string& what) {
    if (copySql_.empty()) return;
    sendCopyData(what);
    copySql_.clear();
    PGconn* conn = conn_.get();
    if (PQputCopyEnd(conn, nullptr) != 1) throwConnectionLost(conn, what);
    ResultPtr last;
    while (PGresult* r = PQgetResult(conn)) last.reset(r);
    if (!last || PQresultStatus(last.get()) != PGRES_COMMAND_OK) fail(last.get(), what);
}

void Session::copyRow(const std::string& copySql, std::string_view line, const std::string& what) {
    try {
        if (copySql_ != copySql) {
            endCopy(what);
            begin(what);
            ResultPtr started(PQexec(connection(what), copySql.c_str()));
            if (PQresultStatus(started.get()) != PGRES_COPY_IN) fail(started.get(), what);
            copySql_ = copySql;
        }
        copyData_.append(line);
        if (copyData_.size() >= kCopyChunk) sendCopyData(what);
    } catch (...) {
        abandon();
        throw;
    }
}

void Session::insertRow(const std::string& insertSql, const Params& params, const std::string& what) {
    try {
        endCopy(what);
        begin(what);
        ResultPtr saved = exec("SAVEPOINT durv_row", {}, what);
        if (!succeeded(saved.get())) fail(saved.get(), what);
    } catch (...) {
        abandon();
        throw;
    }
    ResultPtr inserted = exec(insertSql, params, what);
    if (succeeded(inserted.get())) {
        ResultPtr released = exec("RELEASE SAVEPOINT durv_row", {}, what);
        if (!succeeded(released.get())) {
            abandon();
            fail(released.get(), what);
        }
        return;
    }
    if (PQstatus(conn_.get()) == CONNECTION_OK) {
        // The table refused this row: it alone is undone.
        ResultPtr undone = exec("ROLLBACK TO SAVEPOINT durv_row", {}, what);
        if (!succeeded(undone.get())) abandon();
    }
    fail(inserted.get(), what);
}

void Session::commit(const std::string& what) {
    if (!inTransaction_) return;
    try {
        endCopy(what);
        if (inSection_) return;  // the section's end commits
        const std::optional<std::string> id = transactionId(what);
        ResultPtr committed = exec("COMMIT", {}, what);
        if (!succeeded(committed.get())) {
            if (id && conn_ && PQstatus(conn_.get()) == CONNECTION_BAD) {
                // The server may have committed and been stopped before its answer left it:
                // ask a new connection what became of the transaction.
                ConnectionPtr lost = dropConnection();
                if (committedAfterAll(*id)) return;
                throwStatementError(lost.get(), committed.get(), what);
            }
            fail(committed.get(), what);
        }
        // A transaction the server had already given up reports its COMMIT as a ROLLBACK.
        if (std::string_view(PQcmdStatus(committed.get())) == "ROLLBACK")
            throw HostError(err::GdbRolledBack, "Cannot " + what + ": the server rolled the transaction back.");
    } catch (...) {
        abandon();
        throw;
    }
    inTransaction_ = false;
}

std::optional<std::string> Session::transactionId(const std::string& what) {
    ResultPtr id = exec("SELECT txid_current()", {}, what);
    if (PQresultStatus(id.get()) != PGRES_TUPLES_OK || PQntuples(id.get()) != 1) {
        // The connection lost here is found by the COMMIT; a transaction already failed
        // reports its COMMIT as a ROLLBACK. Either way there is nothing to ask about later.
        return std::nullopt;
    }
    return std::string(PQgetvalue(id.get(), 0, 0));
}

bool Session::committedAfterAll(const std::string& id) noexcept {
    try {
        // A backend being stopped still holds its transaction for a moment: wait up to 2 s.
        for (int attempt = 0; attempt < 100; ++attempt) {
            ResultPtr status = exec("SELECT txid_status($1::bigint)", {id}, "look up the transaction " + id);
            if (PQresultStatus(status.get()) != PGRES_TUPLES_OK || PQntuples(status.get()) != 1) return false;
            const std::string_view state = PQgetvalue(status.get(), 0, 0);
            if (state != "in progress") return state == "committed";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    } catch (...) {
        // No new connection: the outcome stays unknown, and the rows are reported not committed.
    }
    return false;
}

void Session::beginSection(const std::string& what) {
    commit(what);
    begin(what);
    inSection_ = true;
}

void Session::keepSection(const std::string& what) {
    inSection_ = false;
    commit(what);
}

void Session::undoSection() noexcept {
    inSection_ = false;
    abandon();
}

ResultPtr Session::inTransaction(const std::string& sql, const Params& params, const std::string& what) {
    try {
        endCopy(what);
        begin(what);
        ResultPtr result = exec(sql, params, what);
        if (!succeeded(result.get())) fail(result.get(), what);
        return result;
    } catch (...) {
        abandon();
        throw;
    }
}

void Session::abandon() noexcept {
    PGconn* conn = conn_.get();
    if (conn && PQstatus(conn) == CONNECTION_OK) {
        if (!copySql_.empty() && PQputCopyEnd(conn, "abandoned") == 1)
            while (PGresult* r = PQgetResult(conn)) PQclear(r);
        if (inTransaction_) PQclear(PQexec(conn, "ROLLBACK"));
    }
    copySql_.clear();
    copyData_.clear();
    inTransaction_ = false;
    inSection_ = false;
    ++rollbacks_;
}

}  // namespace durv::platform::postgres
