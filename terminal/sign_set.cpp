#include "terminal/sign_set.h"

#include "terminal/matrix_link.h"
#include "terminal/serial_link.h"

namespace marshdash {

// Each sign its own link: a link never waits on another, so one that is off,
// hung or unplugged costs the rest only its own (bounded) share of the tick.
struct SignSet::Impl {
    std::vector<std::unique_ptr<SignLink>> links;
    Reporter report;
    bool reporterSet = false;   // an empty reporter set on purpose silences the links
};

namespace {

std::unique_ptr<SignLink> openSign(const SignConfig& sign, const SignLink::Reporter* report) {
    switch (sign.kind) {
    case SignKind::TCP: {
        auto link = std::make_unique<TerminalLink>();
        if (report != nullptr) link->setReporter(*report);
        link->openLink(sign.host.c_str(), sign.port);
        return link;
    }
    case SignKind::SERIAL: {
        auto link = std::make_unique<SerialLink>();
        if (report != nullptr) link->setReporter(*report);
        link->openLink(sign.device, sign.line);
        return link;
    }
    case SignKind::MATRIX: {
        auto link = std::make_unique<MatrixLink>();
        if (report != nullptr) link->setReporter(*report);
        link->openLink(sign.host, sign.port, sign.matrix);
        return link;
    }
    }
    return nullptr;
}

}   // namespace

SignSet::SignSet() : impl_(std::make_unique<Impl>()) {}

SignSet::~SignSet() { close(); }

void SignSet::open(const std::vector<SignConfig>& signs) {
    close();
    for (const SignConfig& sign : signs) {
        if (impl_->links.size() >= MAX_SIGNS) break;
        if (auto link = openSign(sign, impl_->reporterSet ? &impl_->report : nullptr))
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
    impl_->reporterSet = true;
    for (auto& link : impl_->links) link->setReporter(impl_->report);
}

}   // namespace marshdash
