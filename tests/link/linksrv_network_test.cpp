// linksrv on an open network, attacked as any host there could: malformed requests, idle
// connections past the open-file limit, uploads of another plant's rows, and two servers taking
// the same row at once on one PostgreSQL. Every case against a real linksrv process over TCP.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QThread>
#include <QVariant>
#include <cerrno>
#include <fstream>
#include <iostream>
#include <sstream>

#include "linksrv_fixture.h"
#include "private_cluster.h"

namespace blend {
namespace {

using test::exchange;
using test::LinkServerProcess;
using test::ownLoopback;
using test::replyOf;
using test::stationPost;

class LinksrvNetwork : public test::LinksrvTest {
 protected:
  std::filesystem::path db() const { return dir / "central.sqlite"; }
  QString path(const char* name) const { return QString::fromStdString((dir / name).string()); }
};

QByteArray statusOf(const QByteArray& response) {
  return response.left(response.indexOf("\r\n"));
}

TEST_F(LinksrvNetwork, AMalformedRequestIsAnsweredAtOnce) {
  LinkServerProcess server(db());
  ASSERT_TRUE(server.started);
  const QByteArray body = "command=check&data=PLANT01";
  const QByteArray line = "POST //main/link8.php HTTP/1.1\r\nHost: h\r\n";
  const auto post = [&](const QByteArray& headers) { return line + headers + "\r\n" + body; };
  struct Case {
    const char* what;
    QByteArray request;
    const char* status;
  };
  const Case cases[] = {
      {"the station's own request", stationPost(body), "HTTP/1.1 200 OK"},
      {"two equal lengths", post("Content-Length: 26\r\nContent-Length: 26\r\n"), "HTTP/1.1 200"},
      {"blanks around the length", post("Content-Length:  26 \r\n"), "HTTP/1.1 200"},
      {"a length in letters", post("Content-Length: abc\r\n"), "HTTP/1.1 400"},
      {"a length with letters after it", post("Content-Length: 26x\r\n"), "HTTP/1.1 400"},
      {"a negative length", post("Content-Length: -26\r\n"), "HTTP/1.1 400"},
      {"a signed length", post("Content-Length: +26\r\n"), "HTTP/1.1 400"},
      {"an empty length", post("Content-Length:\r\n"), "HTTP/1.1 400"},
      {"two lengths that disagree", post("Content-Length: 26\r\nContent-Length: 27\r\n"),
       "HTTP/1.1 400"},
      {"a length of 26 and 6", post("Content-Length: 26, 6\r\n"), "HTTP/1.1 400"},
      {"bare LF line ends",
       "POST //main/link8.php HTTP/1.1\nHost: h\nContent-Length: 26\n\n" + body, "HTTP/1.1 400"},
      {"a bare LF after a proper line", line + "Content-Length: 26\n\n" + body, "HTTP/1.1 400"},
      {"a bare CR", line + "Content-Length: 26\rX: y\r\n\r\n" + body, "HTTP/1.1 400"},
      {"no length", post(""), "HTTP/1.1 411"},
      {"a chunked body", post("Transfer-Encoding: chunked\r\n"), "HTTP/1.1 501"},
      {"a header without colon", post("Content-Length 26\r\n"), "HTTP/1.1 400"},
      {"a blank before the colon", post("Content-Length : 26\r\n"), "HTTP/1.1 400"},
      {"a folded header", post("Content-Length: 26\r\nX-A: b\r\n c\r\n"), "HTTP/1.1 400"},
      {"a body too big", post("Content-Length: 99999999\r\n"), "HTTP/1.1 413"},
      {"no Host", "GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 400"},
      {"two Hosts", "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", "HTTP/1.1 400"},
      {"HTTP/2.0", "GET / HTTP/2.0\r\nHost: a\r\n\r\n", "HTTP/1.1 505"},
      {"no version", "GET /\r\nHost: a\r\n\r\n", "HTTP/1.1 400"},
      {"a NUL in the head", post(QByteArray("X: a\0b\r\nContent-Length: 26\r\n", 28)),
       "HTTP/1.1 400"},
      {"a head without end", "GET / HTTP/1.1\r\nX: " + QByteArray(20000, 'a'), "HTTP/1.1 431"},
  };
  for (const Case& c : cases) {
    // The client keeps its side open: the answer must not wait for bytes that never come.
    const test::Exchange e = exchange(server, c.request, 10000);
    EXPECT_TRUE(statusOf(e.response).startsWith(c.status))
        << c.what << ": " << e.response.toStdString() << " after " << e.ms << " ms";
  }
}

// The processor time a process has used (utime + stime of /proc/PID/stat), in seconds.
double cpuSeconds(qint64 pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(f)), {});
  std::istringstream rest(all.substr(all.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i)
    if (i == 14 || i == 15) ticks += std::stod(field);
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// A connection that sends nothing, from `from`; -1 when it could not be made.
int idleConnection(const QString& from, const LinkServerProcess& server) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const timeval limit{3, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_in source{}, target{};
  source.sin_family = target.sin_family = AF_INET;
  source.sin_addr.s_addr = htonl(QHostAddress(from).toIPv4Address());
  target.sin_addr.s_addr = htonl(QHostAddress(server.address).toIPv4Address());
  target.sin_port = htons(server.port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the server has closed the connection.
bool closedByServer(int fd) {
  char c;
  const ssize_t n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// The indexes of the connections still open, and whether the closed ones are exactly the
// oldest (a prefix of the order they were opened in).
struct Held {
  int open = 0;
  bool oldestClosed = true;
};
Held held(const std::vector<int>& fds) {
  Held h;
  bool seenOpen = false;
  for (int fd : fds) {
    const bool closed = closedByServer(fd);
    if (!closed) ++h.open;
    if (closed && seenOpen) h.oldestClosed = false;
    seenOpen = seenOpen || !closed;
  }
  return h;
}

// 1,067 idle connections under a limit of 1,024 open files once left linksrv holding every
// descriptor, spinning in its accept loop, and a station timed out. Here the limit is 256, the
// connections twice that, from twenty addresses and then from one.
TEST_F(LinksrvNetwork, IdleConnectionsPastTheOpenFileLimitStarveNoStation) {
  constexpr int kFiles = 256, kHeld = kFiles - 64, kPerAddress = 32;
  rlimit own{};
  ::getrlimit(RLIMIT_NOFILE, &own);
  if (own.rlim_max != RLIM_INFINITY && own.rlim_max < 2000)
    GTEST_SKIP() << "the test needs 2000 open files of its own, the hard limit is " << own.rlim_max;
  own.rlim_cur = std::max<rlim_t>(own.rlim_cur, 2000);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &own), 0);

  LinkServerProcess server(db(), {}, ownLoopback(), kFiles);
  ASSERT_TRUE(server.started);
  std::vector<int> spread, single;
  for (int i = 0; i < 2 * kFiles; ++i) {
    const int fd = idleConnection(ownLoopback(2 + i % 20), server);
    ASSERT_GE(fd, 0) << "connection " << i << ": " << std::strerror(errno);
    spread.push_back(fd);
  }
  const auto station = [&](const char* when) {
    auto tcp = test::linkTo(server);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(tcp->SENDTCP("command=check&data=PLANT01"), std::string(16, ' ')) << when;
    std::cout << "the station's check " << when << ": answered in " << clock.elapsed() << " ms\n";
  };
  QThread::msleep(500);
  const double before = cpuSeconds(server.pid());
  QThread::msleep(2000);
  const double spent = cpuSeconds(server.pid()) - before;
  std::cout << "linksrv's CPU over 2 s among " << spread.size() << " idle connections: " << spent
            << " s\n";
  EXPECT_LT(spent, 0.5) << "an accept loop that spins takes a whole core";
  station("among idle connections from twenty addresses");
  Held h = held(spread);
  EXPECT_LE(h.open, kHeld);
  EXPECT_GE(h.open, kHeld - 2 * kPerAddress);
  EXPECT_TRUE(h.oldestClosed) << "the oldest idle connections are closed first";

  for (int i = 0; i < 100; ++i) {
    const int fd = idleConnection(ownLoopback(30), server);
    ASSERT_GE(fd, 0) << "connection " << i << " from one address";
    single.push_back(fd);
  }
  QThread::msleep(500);
  station("among a hundred idle connections from one address");
  h = held(single);
  EXPECT_EQ(h.open, kPerAddress);
  EXPECT_TRUE(h.oldestClosed);
  for (int fd : spread) ::close(fd);
  for (int fd : single) ::close(fd);
}

QByteArray headerBody(const QString& serial, const QString& company) {
  QString key = serial.leftJustified(10, ' ', true) + "20240301080000D1        ";
  return QByteArray::fromStdString(
      utf8ToCp874(("command=data&data=" + key + "|0000000001|20240301|08:00:00|" + company +
                   "|A-B-C|ส่งด่วน||OPER  |" + serial)
                      .toStdString()));
}

// Anyone could once rewrite any plant's rows by sending its serial number. A plant's rows are
// now taken only from its address: the first it sent from, or those a list gives; what was
// refused shows on the office page, and a row sent again keeps what it held before.
TEST_F(LinksrvNetwork, APlantsRowsComeOnlyFromItsAddressesAndKeepTheirEarlierVersions) {
  work();
  const QString forger = ownLoopback(5);
  const QString customer = QString::fromStdString("สหกรณ์บ้านไร่");
  const auto storedCustomer = [&] {
    QSqlDatabase sql = QSqlDatabase::addDatabase("QSQLITE", "look");
    sql.setDatabaseName(path("central.sqlite"));
    sql.open();
    QSqlQuery q(sql);
    q.exec("SELECT f5 FROM documents WHERE rkey LIKE '%D1%'");
    const QString name = q.next() ? q.value(0).toString() : QString();
    q.finish();
    sql.close();
    sql = QSqlDatabase();
    QSqlDatabase::removeDatabase("look");
    return name;
  };
  {
    LinkServerProcess server(db());
    ASSERT_TRUE(server.started);
    ASSERT_EQ(uploadTo(server), "TRANSFER BATCH : A=4,R=0,C=0");
    const QByteArray forged =
        replyOf(exchange(server, stationPost(headerBody("PLANT01", "Someone Else")), 5000, forger)
                    .response);
    EXPECT_TRUE(forged.startsWith("REFUSED")) << forged.toStdString();
    EXPECT_EQ(storedCustomer(), customer);
    // Another plant's first upload binds its own address.
    EXPECT_EQ(
        replyOf(exchange(server, stationPost(headerBody("PLANT02", "x")), 5000, forger).response),
        "APPEND");

    // The station changes a remark: the row goes again and the server keeps what it held.
    Table wdata(errors);
    ASSERT_TRUE(wdata.open(dir / "WDATA.DBF", OpenMode::Shared));
    wdata.goTo(1);
    ASSERT_EQ(wdata.lockRecord(), LockResult::Locked);
    wdata.setField("REMARK1", Value("new remark"));
    wdata.setField("LINK", Value(" "));
    ASSERT_TRUE(wdata.commit());
    wdata.unlockRecords();
    wdata.close();
    ASSERT_EQ(uploadTo(server), "TRANSFER DATA : A=0,R=1,C=0");

    const std::string page =
        exchange(server, "GET / HTTP/1.1\r\nHost: o\r\n\r\n").response.toStdString();
    for (const std::string& shown :
         {std::string("<td>PLANT01</td><td>127.0.0.1</td>"),
          "<td>PLANT02</td><td>" + forger.toStdString(),
          "<td>PLANT01</td><td>" + forger.toStdString() + "</td><td>the plant sends from 127.0.0.1",
          std::string("<td>ใบงาน</td><td>20240301080000D1</td><td>127.0.0.1</td><td>REMARK1: A-B-C "
                      "→ new remark</td>")})
      EXPECT_NE(page.find(shown), std::string::npos) << shown << "\n" << page;
  }
  {
    QSqlDatabase sql = QSqlDatabase::addDatabase("QSQLITE", "earlier");
    sql.setDatabaseName(path("central.sqlite"));
    ASSERT_TRUE(sql.open());
    QSqlQuery q(sql);
    ASSERT_TRUE(q.exec("SELECT f6, address, changes FROM documents_earlier"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "A-B-C");
    EXPECT_EQ(q.value(1).toString(), "127.0.0.1");
    EXPECT_FALSE(q.next());
  }
  QSqlDatabase::removeDatabase("earlier");

  // A list of the plants' addresses decides instead: the station's own address is no longer
  // PLANT01's, a plant the list does not name is refused.
  {
    std::ofstream list(dir / "plants.txt");
    list << "# serial | addresses\nPLANT01|" << forger.toStdString() << " 10.1.0.0/16\n";
  }
  {
    LinkServerProcess listed(db(), {"--plants", path("plants.txt")});
    ASSERT_TRUE(listed.started);
    add("WDATA", {{"INDENT", Value("20240303080000D3        ")}});
    EXPECT_EQ(uploadTo(listed), "DATA TRANSFER :");
    EXPECT_EQ(links("WDATA").back(), " ") << "refused, so still to be sent";
    EXPECT_EQ(
        replyOf(
            exchange(listed, stationPost(headerBody("PLANT01", "Listed")), 5000, forger).response),
        "REFRESH");
    EXPECT_TRUE(
        replyOf(exchange(listed, stationPost(headerBody("PLANT03", "x")), 5000, forger).response)
            .startsWith("REFUSED"));
    const std::string page =
        exchange(listed, "GET / HTTP/1.1\r\nHost: o\r\n\r\n").response.toStdString();
    const std::string shown = "<td>PLANT01</td><td>" + forger.toStdString() + " 10.1.0.0/16</td>";
    EXPECT_NE(page.find(shown), std::string::npos) << shown << "\n" << page;
  }
  // Without the list again, and the binding released, the next address to send is the plant's.
  ASSERT_TRUE(LinkServerProcess::setUp(db(), {"--release", "PLANT01"}));
  LinkServerProcess released(db());
  ASSERT_TRUE(released.started);
  EXPECT_EQ(
      replyOf(
          exchange(released, stationPost(headerBody("PLANT01", "Moved")), 5000, forger).response),
      "REFRESH");
  EXPECT_EQ(storedCustomer(), "Moved");
}

// Two servers behind a load balancer, one PostgreSQL: the same row reaches both at once.
TEST_F(LinksrvNetwork, TwoServersOnOnePostgreSQLTakeTheSameRowsAtOnce) {
  if (!QSqlDatabase::isDriverAvailable("QPSQL"))
    GTEST_SKIP() << "Qt's PostgreSQL driver (libqt6sql6-psql) is not installed";
  test::PrivateCluster cluster(dir.path());
  if (!cluster.installed()) GTEST_SKIP() << "PostgreSQL (package postgresql) is not installed";
  ASSERT_TRUE(cluster.ok());
  const std::string where = test::connectionTo(cluster);
  LinkServerProcess first(where, {}, ownLoopback(0));
  LinkServerProcess second(where, {}, ownLoopback(1));
  ASSERT_TRUE(first.started && second.started);
  constexpr int kRows = 40;
  int appended = 0, refreshed = 0;
  for (int row = 0; row < kRows; ++row) {
    QString key = QStringLiteral("PLANT01   20240301080000D1        20240301080000L1        %1")
                      .arg(row + 1, 4, 10, QLatin1Char('0'));
    QStringList fields = {key, "20240301", "20240301", "08:00:00"};
    for (int i = 0; i < 16; ++i) fields << QString::number(row + i);
    fields << "OPER  "
           << "2"
           << "PLANT01";
    const QByteArray request = stationPost("command=batch&data=" + fields.join('|').toLatin1());
    // Both requests are on the wire before either answer is read.
    QTcpSocket a, b;
    a.connectToHost(first.address, first.port);
    b.connectToHost(second.address, second.port);
    ASSERT_TRUE(a.waitForConnected(5000) && b.waitForConnected(5000));
    a.write(request);
    b.write(request);
    a.flush();
    b.flush();
    QByteArray replies[2];
    for (QTcpSocket* s : {&a, &b}) {
      QByteArray& got = replies[s == &a ? 0 : 1];
      while (s->waitForReadyRead(10000)) got += s->readAll();
      got = replyOf(got + s->readAll());
    }
    for (const QByteArray& r : replies) {
      appended += r == "APPEND";
      refreshed += r == "REFRESH";
      EXPECT_TRUE(r == "APPEND" || r == "REFRESH") << "row " << row << ": " << r.toStdString();
    }
  }
  EXPECT_EQ(appended, kRows);
  EXPECT_EQ(refreshed, kRows);
  {
    QSqlDatabase sql = test::openCluster(cluster, "pg2");
    ASSERT_TRUE(sql.isOpen());
    QSqlQuery q(sql);
    ASSERT_TRUE(q.exec("SELECT COUNT(*), MIN(times), MAX(times) FROM batches"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), kRows);
    EXPECT_EQ(q.value(1).toInt(), 2);
    EXPECT_EQ(q.value(2).toInt(), 2);
    q.finish();
    sql.close();
  }
  QSqlDatabase::removeDatabase("pg2");
}

}  // namespace
}  // namespace blend
