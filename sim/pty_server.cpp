#include "sim/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

#include "sim/sim_text.h"

namespace qor::sim {

namespace {

struct SpeedEntry {
  speed_t code;
  int baud;
};

const SpeedEntry kSpeeds[] = {
    {B300, 300},         {B600, 600},         {B1200, 1200},       {B2400, 2400},       {B4800, 4800},
    {B9600, 9600},       {B19200, 19200},     {B38400, 38400},     {B57600, 57600},     {B115200, 115200},
    {B230400, 230400},   {B460800, 460800},   {B500000, 500000},   {B576000, 576000},   {B921600, 921600},
    {B1000000, 1000000}, {B1152000, 1152000}, {B1500000, 1500000}, {B2000000, 2000000},
};

int baud_of(speed_t code) {
  for (const auto& s : kSpeeds)
    if (s.code == code) return s.baud;
  return 0;
}

speed_t code_of(int baud) {
  for (const auto& s : kSpeeds)
    if (s.baud == baud) return s.code;
  return B115200;
}

// Same clock as std::chrono::steady_clock on Linux.
std::int64_t steady_ns() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// How long before the line end's due time the server stops sleeping and watches the clock:
// about what a wake-up from sleep is late by here.
constexpr std::int64_t kLineEndSpinNs = 50'000;

void sleep_until_ns(std::int64_t when_ns) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(when_ns / 1'000'000'000);
  t.tv_nsec = static_cast<long>(when_ns % 1'000'000'000);
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

}  // namespace

PtyServer::PtyServer(InstrumentConfig config, ServerOptions options)
    : instrument_(std::move(config)), options_(std::move(options)), pacing_(options_.pacing) {}

PtyServer::~PtyServer() { stop(); }

bool PtyServer::start(std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    if (master_fd_ >= 0) ::close(master_fd_);
    master_fd_ = -1;
    return false;
  };
  if (running_) return true;
  master_fd_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master_fd_ < 0) return fail("posix_openpt");
  if (::grantpt(master_fd_) != 0) return fail("grantpt");
  if (::unlockpt(master_fd_) != 0) return fail("unlockpt");
  char name[256];
  if (::ptsname_r(master_fd_, name, sizeof name) != 0) return fail("ptsname");
  device_path_ = name;

  // Raw both ways at the instrument's rate (on Linux the terminal settings seen through
  // the master are the serial side's), so a plain open() gets a clean 8-bit line.
  termios tio{};
  if (::tcgetattr(master_fd_, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, code_of(baud()));
    ::cfsetospeed(&tio, code_of(baud()));
    ::tcsetattr(master_fd_, TCSANOW, &tio);
  }
  int flags = ::fcntl(master_fd_, F_GETFL);
  ::fcntl(master_fd_, F_SETFL, flags | O_NONBLOCK);

  if (!options_.link_path.empty()) {
    struct stat st {};
    // Only an old link is replaced; a real file at that path is left alone.
    if (::lstat(options_.link_path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      ::unlink(options_.link_path.c_str());
    if (::symlink(device_path_.c_str(), options_.link_path.c_str()) != 0)
      return fail("symlink " + options_.link_path);
  }

  if (!options_.transcript_file.empty()) {
    std::ofstream fresh(options_.transcript_file, std::ios::binary | std::ios::trunc);
    if (!fresh) return fail("transcript " + options_.transcript_file);
  }
  start_ns_ = steady_ns();
  stop_requested_ = false;
  pull_requested_ = false;
  running_ = true;
  thread_ = std::thread([this] { serve(); });
  return true;
}

void PtyServer::stop() {
  stop_requested_ = true;
  if (thread_.joinable()) thread_.join();
  close_device();
  running_ = false;
}

void PtyServer::pull_cable() {
  pull_requested_ = true;
  if (thread_.joinable() && std::this_thread::get_id() != thread_.get_id()) thread_.join();
  close_device();
  running_ = false;
}

void PtyServer::close_device() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (master_fd_ < 0) return;
  ::close(master_fd_);
  master_fd_ = -1;
  connected_ = false;
  if (!options_.link_path.empty()) {
    char target[512];
    ssize_t n = ::readlink(options_.link_path.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == device_path_)
      ::unlink(options_.link_path.c_str());
  }
}

std::int64_t PtyServer::closed_for_ms() const {
  if (connected_ || closes_ == 0) return -1;
  return static_cast<std::int64_t>(elapsed_ms()) - closed_at_ms_;
}

double PtyServer::elapsed_ms() const { return static_cast<double>(steady_ns() - start_ns_) / 1e6; }

void PtyServer::set_pacing(bool on) { pacing_ = on; }
bool PtyServer::pacing() const { return pacing_; }

int PtyServer::baud() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return instrument_.baud();
}

std::vector<TranscriptEntry> PtyServer::transcript() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return instrument_.transcript();
}

void PtyServer::clear_transcript() {
  std::lock_guard<std::mutex> lock(mutex_);
  instrument_.clear_transcript();
}

bool PtyServer::wait_for_commands(std::size_t n, int timeout_ms) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return commands_cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                               [&] { return instrument_.commands_received() >= n; });
}

void PtyServer::set_faults(const Faults& faults) {
  std::lock_guard<std::mutex> lock(mutex_);
  instrument_.set_faults(faults);
}

Faults PtyServer::faults() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return instrument_.faults();
}

std::string PtyServer::get(const std::string& name, Memory memory) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return instrument_.get(name, memory);
}

bool PtyServer::set(const std::string& name, const std::string& value, Memory memory) {
  std::lock_guard<std::mutex> lock(mutex_);
  return instrument_.set(name, value, memory);
}

void PtyServer::commit() {
  std::lock_guard<std::mutex> lock(mutex_);
  instrument_.commit();
}

void PtyServer::power_up() {
  std::lock_guard<std::mutex> lock(mutex_);
  instrument_.power_up();
}

int PtyServer::commit_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return instrument_.commit_count();
}

bool PtyServer::line_baud_matches() const {
  termios tio{};
  if (::tcgetattr(master_fd_, &tio) != 0) return true;
  return baud_of(::cfgetospeed(&tio)) == instrument_.baud();
}

void PtyServer::serve() {
  // The default 50 us timer slack alone would make every paced character late.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  std::string pending;
  char buf[4096];
  std::int64_t free_ns = 0;  // when the last reply's last character was handed over
  while (!stop_requested_ && !pull_requested_) {
    pollfd pfd{master_fd_, POLLIN, 0};
    int r = ::poll(&pfd, 1, 20);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (r == 0) {
      connected_ = true;  // no hang-up reported: the serial side is open
      continue;
    }
    const std::int64_t read_ns = steady_ns();
    bool hangup = false;
    if (pfd.revents & POLLIN) {
      for (;;) {
        ssize_t n = ::read(master_fd_, buf, sizeof buf);
        if (n > 0) {
          pending.append(buf, static_cast<std::size_t>(n));
          connected_ = true;
          continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
        hangup = true;  // EIO: nobody has the serial side open
        break;
      }
    } else if (pfd.revents & (POLLHUP | POLLERR)) {
      hangup = true;
    }
    // A line longer than any command overflows the instrument's buffer and is lost.
    if (pending.size() > 4096 && pending.find('\n') == std::string::npos) pending.clear();
    std::size_t lf;
    while (!stop_requested_ && !pull_requested_ && (lf = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, lf);
      pending.erase(0, lf + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // A command read while a reply was going out counts from the end of that reply.
      handle_line(line, std::max(read_ns, free_ns));
      free_ns = steady_ns();
    }
    if (hangup) {
      // The other side closed; a half-received command is lost with the line, and the
      // master reports a hang-up until the device is opened again.
      if (connected_) {
        closed_at_ms_ = static_cast<std::int64_t>(elapsed_ms());
        ++closes_;
      }
      connected_ = false;
      pending.clear();
      // the master reports the hang-up at once until the device is reopened: look again soon
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  if (pull_requested_) {
    close_device();
    running_ = false;
  }
}

void PtyServer::handle_line(const std::string& line, std::int64_t arrived_ns) {
  double now = elapsed_ms();
  std::string reply;
  double busy_ms = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const Faults& f = instrument_.faults();
    if (f.close_after >= 0 &&
        instrument_.commands_since_faults() >= static_cast<std::size_t>(f.close_after)) {
      // Cable pulled: this command never reaches the instrument.
      pull_requested_ = true;
      return;
    }
    if (options_.strict_baud && !line_baud_matches()) {
      instrument_.record(line, now);
    } else {
      reply = instrument_.exchange(line, now);
      busy_ms = instrument_.last_busy_ms();
    }
    if (!options_.transcript_file.empty()) {
      std::ofstream out(options_.transcript_file, std::ios::binary | std::ios::app);
      out << instrument_.transcript().back().time_ms << '\t' << line << '\n';
    }
  }
  commands_cv_.notify_all();
  if (reply.empty()) return;
  // the LF of a CR LF line end may leave later than the CR
  const double lf_delay_ms =
      reply.size() >= 2 && reply.compare(reply.size() - 2, 2, "\r\n") == 0 ? options_.lf_delay_ms : 0;
  if (!pacing_) {
    if (lf_delay_ms <= 0) {
      write_reply(reply);
      return;
    }
    write_reply(reply.substr(0, reply.size() - 1));
    sleep_until_ns(steady_ns() + static_cast<std::int64_t>(lf_delay_ms * 1e6));
    write_reply("\n");
    return;
  }
  // Every character has its own due time, counted from the command's arrival: the command's
  // own wire time, the processing time, then 10 bits a character. Sleeping to absolute due
  // times means a late wake-up delays nothing after it; whatever has fallen due is written
  // at once, and nothing before its time.
  const double char_ns = 10.0 / baud() * 1e9;
  const double first_ns =
      (options_.processing_ms + busy_ms) * 1e6 + static_cast<double>(line.size() + 1) * char_ns;
  auto due_ns = [&](std::size_t chars) {
    const double lf_ns = chars == reply.size() ? lf_delay_ms * 1e6 : 0;
    return arrived_ns +
           static_cast<std::int64_t>(std::ceil(first_ns + static_cast<double>(chars) * char_ns + lf_ns));
  };
  std::size_t sent = 0;
  while (sent < reply.size() && !stop_requested_ && !pull_requested_) {
    const std::int64_t now_ns = steady_ns();
    std::size_t ready = sent;
    while (ready < reply.size() && due_ns(ready + 1) <= now_ns) ++ready;
    if (ready > sent) {
      write_reply(reply.substr(sent, ready - sent));
      sent = ready;
      continue;
    }
    const std::int64_t next_ns = due_ns(sent + 1);
    if (sent + 1 == reply.size() && next_ns - now_ns <= kLineEndSpinNs) {
      // The other side waits for the line end: a wake-up's lateness would be all its own.
      while (steady_ns() < next_ns) {
      }
    } else if (sent + 1 == reply.size() && next_ns - now_ns < 20'000'000) {
      sleep_until_ns(next_ns - kLineEndSpinNs);
    } else {
      // Long waits (commits, slow rates) are slept in slices so that stop() is not held up.
      sleep_until_ns(std::min(next_ns, now_ns + 20'000'000));
    }
  }
}

bool PtyServer::write_reply(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size() && !stop_requested_ && !pull_requested_) {
    ssize_t n = ::write(master_fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd pfd{master_fd_, POLLOUT, 0};
      ::poll(&pfd, 1, 20);
      continue;
    }
    return false;  // the other side is gone; the reply is lost on the line
  }
  return done == bytes.size();
}

}  // namespace qor::sim
