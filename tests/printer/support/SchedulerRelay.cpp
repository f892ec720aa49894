/*
 * Relays local socket connections to a target socket on one thread, which polls the listener and
 * both ends of each link. A link's first bytes are held back until they show the IPP operation;
 * then the request is counted, its answer is marked to be dropped or not, the callback runs, and
 * the target is connected and sent what was held. From then on bytes go through unread in both
 * directions. Test threads steer this through the mutex-guarded State and two atomic flags.
 */
#include "SchedulerRelay.h"

#include <QFile>
#include <QHash>
#include <QList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

int unixSocket(const QString &path, bool listening)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The name must leave room for the terminating zero, which the zeroed address already holds.
    if (size_t(name.size()) >= sizeof address.sun_path) {
        ::close(fd);
        return -1;
    }
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const auto *raw = reinterpret_cast<const sockaddr *>(&address);
    const bool ok = listening ? ::bind(fd, raw, sizeof address) == 0 && ::listen(fd, 64) == 0
                              : ::connect(fd, raw, sizeof address) == 0;
    if (!ok) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One connection through the relay.
struct Link
{
    int client = -1;
    int server = -1;     // -1 while the request's operation is not known, or held
    QByteArray head;     // what the client sent before its operation was known
    bool held = false;   // silent: read, never answered
    bool dropAnswers = false;
    bool decided = false;
    bool orphan = false; // the client went: what the server says goes nowhere
    bool awaiting = false; // the server has a request it has not begun to answer
};

// The IPP operation of a request whose start is `head`: the two bytes after
// the version, right after the HTTP header; -1 until that much has come, 0
// for a request that is no IPP (a GET of a file).
int operationOf(const QByteArray &head)
{
    const int end = head.indexOf("\r\n\r\n");
    if (end < 0)
        return -1;
    if (!head.startsWith("POST "))
        return 0;
    // Four bytes after the header's blank line are needed: two of version, two of operation. A
    // body starting 02 00 00 0B gives (0 << 8) | 11 = 11.
    if (head.size() < end + 4 + 4)
        return -1;
    const auto *bytes = reinterpret_cast<const unsigned char *>(head.constData() + end + 4);
    return (bytes[2] << 8) | bytes[3];
}

bool sendAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a peer that has gone into an error return; without it SIGPIPE would
        // end the test process. A partial send is continued from where it stopped.
        const ssize_t done = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        size -= done;
    }
    return true;
}

} // namespace

struct SchedulerRelay::State
{
    // Guards the three members below, which the test's threads set or read while the relay's
    // thread serves.
    mutable std::mutex mutex;
    QHash<int, int> lose;  // operation -> answers still to drop
    QHash<int, int> seen;  // operation -> requests so far
    std::function<void(int, int)> onRequest;
};

SchedulerRelay::SchedulerRelay(QString target)
    : m_target(std::move(target)), m_state(std::make_unique<State>())
{
}

SchedulerRelay::~SchedulerRelay()
{
    // The thread is joined before the listener is closed, because serve() polls that descriptor
    // until it sees the flag.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listen >= 0)
        ::close(m_listen);
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

QString SchedulerRelay::start(const QString &path)
{
    // A socket file left at the path would make bind() fail.
    QFile::remove(path);
    m_listen = unixSocket(path, true);
    if (m_listen < 0)
        return QStringLiteral("cannot listen at %1: %2")
            .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    m_path = path;
    m_thread = std::thread([this] { serve(); });
    return {};
}

void SchedulerRelay::loseAnswers(int operation, int count)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Replaces what was left of an earlier count rather than adding to it; 0 ends the dropping.
    m_state->lose[operation] = count;
}

int SchedulerRelay::requests(int operation) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Counts connections by their first request; one taken while silent adds nothing, as its
    // operation is not read.
    return m_state->seen.value(operation);
}

void SchedulerRelay::setOnRequest(std::function<void(int, int)> onRequest)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->onRequest = std::move(onRequest);
}

void SchedulerRelay::serve()
{
    QList<Link> links;
    char buffer[65536];
    while (!m_stop) {
        std::vector<pollfd> fds;
        // Entry 0 is the listener, and link i has its client at 1 + 2i and its server at 2 + 2i.
        // poll() skips descriptors of -1, so an orphan's client and a server not yet connected
        // keep their places.
        fds.push_back({m_listen, POLLIN, 0});
        for (const Link &link : qAsConst(links)) {
            fds.push_back({link.orphan ? -1 : link.client, POLLIN, 0});
            fds.push_back({link.server, short(link.server >= 0 ? POLLIN : 0), 0});
        }
        // The 50 ms bound lets the loop notice m_stop when no traffic comes.
        if (::poll(fds.data(), nfds_t(fds.size()), 50) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                Link link;
                link.client = client;
                // Silence is fixed when the connection is taken: a later setSilent() leaves open
                // links as they are.
                link.held = m_silent;
                links.append(link);
            }
        }
        QList<int> ended;
        // A link accepted in this round has no poll entry yet. With two polled links there are 5
        // entries, so a new third one (1 + 2 * 2 = 5) waits for the next round.
        for (int i = 0; i < links.size() && 1 + 2 * i < int(fds.size()); ++i) {
            Link &link = links[i];
            const pollfd &fromClient = fds[size_t(1 + 2 * i)];
            const pollfd &fromServer = fds[size_t(2 + 2 * i)];
            bool over = false;
            if (fromClient.revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t got = ::recv(link.client, buffer, sizeof buffer, 0);
                if (got <= 0 && link.server >= 0 && link.awaiting) {
                    // A request already passed on stays with the server,
                    // which acts on it when it comes to it.
                    ::close(link.client);
                    link.orphan = true;
                } else if (got <= 0) {
                    over = true;
                } else if (link.held) {
                    // read and forgotten
                } else if (!link.decided) {
                    link.head.append(buffer, int(got));
                    const int operation = operationOf(link.head);
                    if (operation >= 0) {
                        link.decided = true;
                        // The callback is copied under the lock and called after it is released,
                        // so it may itself call requests() or loseAnswers(). The count already
                        // includes this request, and its answer's fate is settled, so
                        // loseAnswers() there acts on later ones.
                        std::function<void(int, int)> onRequest;
                        int number = 0;
                        {
                            std::lock_guard<std::mutex> lock(m_state->mutex);
                            number = ++m_state->seen[operation];
                            int &lose = m_state->lose[operation];
                            if (lose > 0) {
                                --lose;
                                link.dropAnswers = true;
                            }
                            onRequest = m_state->onRequest;
                        }
                        if (onRequest)
                            onRequest(operation, number);
                        // Connected after the callback has returned, so whatever it did to the
                        // scheduler is in force before the request arrives.
                        link.server = unixSocket(m_target, false);
                        if (link.server < 0
                            || !sendAll(link.server, link.head.constData(), link.head.size()))
                            over = true;
                        link.head.clear();
                        link.awaiting = true;
                    }
                } else if (!sendAll(link.server, buffer, got)) {
                    over = true;
                } else {
                    link.awaiting = true;
                }
            }
            // A server connected in this round was polled as -1 and has no events, so its first
            // read comes a round later.
            if (!over && link.server >= 0 && (fromServer.revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t got = ::recv(link.server, buffer, sizeof buffer, 0);
                link.awaiting = false;
                if (link.orphan) {
                    over = true; // its answer, to no one
                } else if (got <= 0 && !link.dropAnswers) {
                    over = true;
                } else if (got <= 0) {
                    // a dropped answer leaves the client waiting
                    ::close(link.server);
                    link.server = -1;
                } else if (!link.orphan && !link.dropAnswers
                           && !sendAll(link.client, buffer, got)) {
                    over = true;
                }
            }
            if (over)
                ended.prepend(i);
        }
        for (const int i : qAsConst(ended)) {
            if (!links[i].orphan)
                ::close(links[i].client);
            if (links[i].server >= 0)
                ::close(links[i].server);
            links.removeAt(i);
        }
    }
    for (const Link &link : qAsConst(links)) {
        if (!link.orphan)
            ::close(link.client);
        if (link.server >= 0)
            ::close(link.server);
    }
}
