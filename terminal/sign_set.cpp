#include "terminal/sign_set.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "terminal/matrix_link.h"
#include "terminal/serial_link.h"

namespace marshdash {

namespace {

// The lines the links' threads report, waiting for the thread that drives the set.
struct WaitingLines {
    std::mutex mutex;
    std::vector<std::string> lines;

    void add(const std::string& line) {
        const std::lock_guard<std::mutex> hold(mutex);
        lines.push_back(line);
    }
    std::vector<std::string> take() {
        const std::lock_guard<std::mutex> hold(mutex);
        return std::exchange(lines, {});
    }
};

std::unique_ptr<SignLink> openSign(const SignConfig& sign, const LinkLimits& limits, const SignLink::Reporter& report) {
    switch (sign.kind) {
    case SignKind::TCP: {
        auto link = std::make_unique<TcpLink>(limits);
        link->setReporter(report);
        link->openLink(sign.host.c_str(), sign.port);
        return link;
    }
    case SignKind::SERIAL: {
        auto link = std::make_unique<SerialLink>();
        link->setReporter(report);
        link->openLink(sign.device, sign.line);
        return link;
    }
    case SignKind::MATRIX: {
        auto link = std::make_unique<MatrixLink>();
        link->setReporter(report);
        link->openLink(sign.host, sign.port, sign.matrix);
        return link;
    }
    }
    return nullptr;
}

// One sign's link and the thread that sends its frames. The thread owns the
// link once started; the set posts into a mailbox of one frame, the newest
// replacing one not yet taken, and reads the state the thread last saw.
class Sender {
public:
    Sender(SignConfig sign, std::unique_ptr<SignLink> link)
        : config(std::move(sign)), name(link->signName()), link_(std::move(link)), seen_(link_->state()) {
        thread_ = std::thread([this] { run(); });
    }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    ~Sender() {
        stop();
        thread_.join();
    }

    void post(const DisplayFrame& frame) {
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            frame_ = frame;
            hasFrame_ = true;
        }
        wake_.notify_one();
    }
    void askCheck() {
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            check_ = true;
        }
        wake_.notify_one();
    }
    // The thread closes the link and ends; the destructor waits for it.
    void stop() {
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
    }
    LinkState state() const {
        const std::lock_guard<std::mutex> hold(mutex_);
        return seen_;
    }

    const SignConfig config;
    const std::string name;
    bool held = false;   // the set's thread only

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || hasFrame_ || check_; });
            if (stop_) break;
            const bool send = hasFrame_;
            if (send) taken_ = frame_;
            hasFrame_ = check_ = false;
            lock.unlock();
            if (send) {
                link_->sendFrame(taken_);
            } else {
                link_->checkConnection();
            }
            const LinkState now = link_->state();
            lock.lock();
            seen_ = now;
        }
        lock.unlock();
        if (link_->isOpen()) link_->closeLink();
    }

    std::unique_ptr<SignLink> link_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    DisplayFrame frame_{};
    DisplayFrame taken_{};   // the thread's own copy while it sends
    bool hasFrame_ = false;
    bool check_ = false;
    bool stop_ = false;
    LinkState seen_;
    std::thread thread_;
};

}   // namespace

struct SignSet::Impl {
    LinkLimits limits;
    std::vector<std::unique_ptr<Sender>> senders;
    WaitingLines waiting;
    Reporter report = reportOnStandardError;   // an empty one set on purpose silences the links
    bool delivering = false;

    // Hands the waiting lines to the reporter, on the calling thread.
    void deliver() {
        if (delivering) return;   // a reporter asking the set something
        delivering = true;
        for (const std::string& line : waiting.take())
            if (report) report(line);
        delivering = false;
    }

    // Every sender's thread is told first, so the links close side by side.
    static void stopAll(std::vector<std::unique_ptr<Sender>>& going) {
        for (auto& sender : going)
            if (sender) sender->stop();
        going.clear();
    }
};

SignSet::SignSet() : SignSet(LinkLimits{}) {}

SignSet::SignSet(LinkLimits tcpLimits) : impl_(std::make_unique<Impl>()) { impl_->limits = tcpLimits; }

SignSet::~SignSet() { close(); }

void SignSet::open(const std::vector<SignConfig>& signs) {
    const size_t count = std::min(signs.size(), static_cast<size_t>(MAX_SIGNS));
    std::vector<std::unique_ptr<Sender>> old = std::exchange(impl_->senders, {});
    std::vector<std::unique_ptr<Sender>> next(count);
    for (size_t i = 0; i < count; ++i) {
        for (auto& sender : old) {
            if (sender && sender->config == signs[i]) {
                next[i] = std::move(sender);
                break;
            }
        }
    }
    Impl::stopAll(old);   // before any new link opens: a port changed in place is free again
    WaitingLines* waiting = &impl_->waiting;
    const SignLink::Reporter report = [waiting](const std::string& line) { waiting->add(line); };
    for (size_t i = 0; i < count; ++i) {
        if (next[i]) continue;
        if (auto link = openSign(signs[i], impl_->limits, report))
            next[i] = std::make_unique<Sender>(signs[i], std::move(link));
    }
    for (auto& sender : next)
        if (sender) impl_->senders.push_back(std::move(sender));
    impl_->deliver();
}

void SignSet::sendFrame(const DisplayFrame& frame) {
    for (auto& sender : impl_->senders)
        if (!sender->held) sender->post(frame);
    impl_->deliver();
}

void SignSet::checkConnections() {
    for (auto& sender : impl_->senders) sender->askCheck();
    impl_->deliver();
}

void SignSet::sendTo(size_t index, const DisplayFrame& frame) {
    if (index >= impl_->senders.size()) return;
    impl_->senders[index]->held = true;
    impl_->senders[index]->post(frame);
}

void SignSet::release(size_t index) {
    if (index < impl_->senders.size()) impl_->senders[index]->held = false;
}

void SignSet::close() {
    Impl::stopAll(impl_->senders);
    impl_->deliver();
}

size_t SignSet::size() const { return impl_->senders.size(); }

size_t SignSet::connectedCount() const {
    size_t count = 0;
    for (const auto& sender : impl_->senders) count += sender->state() == LinkState::CONNECTED ? 1 : 0;
    impl_->deliver();   // every change the count shows has had its line
    return count;
}

LinkState SignSet::state(size_t index) const {
    const LinkState seen = index < impl_->senders.size() ? impl_->senders[index]->state() : LinkState::CLOSED;
    impl_->deliver();
    return seen;
}

std::string SignSet::name(size_t index) const {
    return index < impl_->senders.size() ? impl_->senders[index]->name : std::string();
}

void SignSet::setReporter(Reporter reporter) { impl_->report = std::move(reporter); }

}   // namespace marshdash
