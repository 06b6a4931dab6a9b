// One connection to a database target, shared in the process by the workspaces and tables of
// that target. It connects when first needed and again after the server dropped it, holds the
// transaction of the rows being written (sent with COPY, or one INSERT a row for tables with
// rules of their own) until they are committed, and turns failures into HostError.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/postgres/pg_handles.h"
#include "platform/postgres/pg_target.h"

namespace durv::platform::postgres {

using Params = std::vector<std::optional<std::string>>;  // text parameters; nullopt is NULL

struct Statement {
    std::string sql;
    Params params;
};

// A connection of a reader's own beside the session's (a thread's, or one that must neither
// wait for nor disturb the session's transaction), set up as the session's is and whose
// transactions are all read-only. Throws HostError when it does not open.
ConnectionPtr openReadOnlyConnection(const Target& target);

class Session {
public:
    // The target's open session in this process, or a new one.
    static std::shared_ptr<Session> of(const Target& target);

    explicit Session(Target target);
    ~Session();  // commits the rows still pending; a failure there is dropped
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const Target& target() const { return target_; }

    // One statement in a transaction of its own, after the pending rows are committed. A
    // connection found dropped is opened again and the statement sent once more: nothing was
    // pending on it, so nothing is lost or done twice.
    ResultPtr query(const std::string& sql, const Params& params, const std::string& what);
    // Statements in one transaction, all or none, retried like query() when the connection
    // was found dropped before the first.
    void transaction(const std::vector<Statement>& statements, const std::string& what);

    // The rows' transaction. copyRow adds one line of COPY text for `copySql` ("COPY t (c)
    // FROM STDIN"), starting the transaction and the COPY when needed; the lines go to the
    // server in chunks of many rows (one CopyData message each, not one a row) and all of
    // them before the COPY ends. insertRow runs one
    // INSERT under a savepoint, so that a row the table refuses fails alone and the rows
    // before it stay pending.
    void copyRow(const std::string& copySql, std::string_view line, const std::string& what);
    void insertRow(const std::string& insertSql, const Params& params, const std::string& what);
    // Commits the pending rows; nothing pending, nothing done. On a failure nothing of the
    // transaction is in the database: a COMMIT whose answer was lost with the connection is
    // looked up on a new one, and done when the server made it.
    void commit(const std::string& what);
    bool pending() const { return inTransaction_; }

    // A section: one gage's statements and rows as one transaction that commit() (a table's
    // flush) does not end, kept or undone as a whole. Statements run inside it see its rows.
    void beginSection(const std::string& what);
    void keepSection(const std::string& what);
    void undoSection() noexcept;
    bool inSection() const { return inSection_; }
    // Counts the transactions rolled back or lost with their connection: what a table knows
    // of objects made in a transaction (a partition) holds only while this stays the same.
    std::uint64_t rollbacks() const { return rollbacks_; }
    // One statement in the open transaction (begun when none is): the rows sent so far are
    // sent first, and nothing is committed.
    ResultPtr inTransaction(const std::string& sql, const Params& params, const std::string& what);

    // Why the server cannot be reached now (a connection is tried when none is open); none when
    // it can, or while rows are pending (their connection is not disturbed).
    std::optional<std::string> unreachable();

private:
    // The open connection, or a new one; throws when the connection dropped while rows were pending.
    PGconn* connection(const std::string& what);
    ResultPtr exec(const std::string& sql, const Params& params, const std::string& what);
    // A statement outside a transaction: on a connection found broken (a server restarted, an
    // idle connection dropped) it is tried once more on a new one.
    ResultPtr execReconnecting(const std::string& sql, const Params& params, const std::string& what);
    // Forgets the connection and the transaction, section and COPY open on it; the connection,
    // for its last message.
    ConnectionPtr dropConnection() noexcept;
    void begin(const std::string& what);
    void endCopy(const std::string& what);
    // The COPY lines held so far, to the server.
    void sendCopyData(const std::string& what);
    // The open transaction's number, or none when the server does not give it.
    std::optional<std::string> transactionId(const std::string& what);
    // Whether the transaction `id`, whose COMMIT lost its answer with the connection, was
    // committed, as a new connection finds it; false when that cannot be told.
    bool committedAfterAll(const std::string& id) noexcept;
    // Forgets the transaction after a failure: rolled back when the connection still stands.
    void abandon() noexcept;
    [[noreturn]] void fail(const PGresult* result, const std::string& what);

    Target target_;
    ConnectionPtr conn_;
    bool inTransaction_ = false;
    bool inSection_ = false;
    std::uint64_t rollbacks_ = 0;
    std::string copySql_;  // the COPY in progress, empty when none
    std::string copyData_;  // its lines not yet handed to libpq
};

}  // namespace durv::platform::postgres
