#include "terminal/sign_set.h"

namespace marshdash {

// A first form: TCP signs only, each through its own TerminalLink.
struct SignSet::Impl {
    std::vector<std::unique_ptr<TerminalLink>> links;
    Reporter report;
};

SignSet::SignSet() : impl_(std::make_unique<Impl>()) {}

SignSet::~SignSet() { close(); }

void SignSet::open(const std::vector<SignConfig>& signs) {
    close();
    for (const SignConfig& sign : signs) {
        if (sign.kind != SignKind::TCP || impl_->links.size() >= MAX_SIGNS) continue;
        auto link = std::make_unique<TerminalLink>();
        if (impl_->report) link->setReporter(impl_->report);
        link->openLink(sign.host.c_str(), sign.port);
        impl_->links.push_back(std::move(link));
    }
}

void SignSet::sendFrame(const DisplayFrame& frame) {
    for (auto& link : impl_->links) link->sendFrame(frame);
}

void SignSet::checkConnections() {
    for (auto& link : impl_->links) link->checkConnection();
}

void SignSet::sendTo(size_t index, const DisplayFrame& frame) {
    if (index < impl_->links.size()) impl_->links[index]->sendFrame(frame);
}

void SignSet::close() {
    for (auto& link : impl_->links) {
        if (link->isOpen()) link->closeLink();
    }
    impl_->links.clear();
}

size_t SignSet::size() const { return impl_->links.size(); }

size_t SignSet::connectedCount() const {
    size_t count = 0;
    for (const auto& link : impl_->links) count += link->state() == LinkState::CONNECTED ? 1 : 0;
    return count;
}

LinkState SignSet::state(size_t index) const {
    return index < impl_->links.size() ? impl_->links[index]->state() : LinkState::CLOSED;
}

std::string SignSet::name(size_t index) const {
    return index < impl_->links.size() ? impl_->links[index]->signName() : std::string();
}

void SignSet::setReporter(Reporter reporter) {
    impl_->report = std::move(reporter);
    for (auto& link : impl_->links) link->setReporter(impl_->report);
}

}   // namespace marshdash
