#include "app/signs_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <arpa/inet.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#include "icon/icon.h"
#include "app/sign_state.h"
#include "app/test_pattern.h"
#include "cp437/glyphs.h"
#include "terminal/serial_line.h"
#include "terminal/address.h"
#include "terminal/name_lookup.h"

namespace marshdash {

namespace {

constexpr int POLL_MS = 50;
constexpr const char* SERIAL_PREFIXES[] = {"ttyUSB", "ttyACM", "ttyS"};

// The editor's rows: a [SignN] key and its label.
struct FieldRow {
    const char* key;
    const char* label;
    bool choice;   // a combo box
    bool editable;   // a combo box that also takes typed text
};

constexpr FieldRow FIELD_ROWS[] = {
    {"IPAddress", "&Address:", false, false}, {"IPPort", "&Port:", false, false},
    {"Device", "&Device:", true, true},       {"Baud", "&Baud rate:", true, true},
    {"Format", "&Format:", false, false},     {"Flow", "F&low control:", true, false},
    {"Colour", "&Colour:", false, false},     {"Glyph", "&Glyph size:", true, false},
    {"X", "&X offset:", false, false},        {"Y", "&Y offset:", false, false},
    {"Layer", "La&yer:", false, false},
};

// The label as a message names it: "Baud rate".
QString plainLabel(const char* label) { return QString::fromLatin1(label).remove('&').remove(':'); }

QString fieldText(const QWidget* field) {
    if (const auto* line = qobject_cast<const QLineEdit*>(field)) return line->text().trimmed();
    if (const auto* box = qobject_cast<const QComboBox*>(field)) return box->currentText().trimmed();
    return {};
}

void setFieldText(QWidget* field, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) line->setText(text);
    if (auto* box = qobject_cast<QComboBox*>(field)) {
        const int at = box->findText(text);
        if (at >= 0)
            box->setCurrentIndex(at);
        else if (box->isEditable())
            box->setEditText(text);
    }
}

QString lookingUp(const QString& host) { return QStringLiteral("Looking up the host name \"%1\"...").arg(host); }

// "ttyUSB10" sorts after "ttyUSB9".
bool serialOrder(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

}   // namespace

std::vector<std::string> serialPorts(const std::string& dev) {
    namespace fs = std::filesystem;
    std::vector<std::string> ports;
    std::set<fs::path> named;
    std::error_code error;
    std::vector<std::string> byId;
    for (const auto& entry : fs::directory_iterator(dev + "/serial/by-id", error)) {
        byId.push_back(entry.path().string());
        named.insert(fs::weakly_canonical(entry.path(), error));
    }
    std::sort(byId.begin(), byId.end());
    ports.insert(ports.end(), byId.begin(), byId.end());
    for (const char* prefix : SERIAL_PREFIXES) {
        std::vector<std::string> devices;
        for (const auto& entry : fs::directory_iterator(dev, error)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) != 0 || name.size() == std::strlen(prefix) ||
                !std::all_of(name.begin() + static_cast<long>(std::strlen(prefix)), name.end(),
                             [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            if (named.count(fs::weakly_canonical(entry.path(), error)) == 0) devices.push_back(name);
        }
        std::sort(devices.begin(), devices.end(), serialOrder);
        for (const std::string& name : devices) ports.push_back(dev + "/" + name);
    }
    return ports;
}

SignsDialog::SignsDialog(QWidget* owner, SignSet& live, const SignSettings& current, std::string settingsPath,
                         Apply apply)
    : QDialog(owner),
      live_(live),
      before_(current),
      now_(current),
      path_(std::move(settingsPath)),
      apply_(std::move(apply)) {
    setWindowTitle(QStringLiteral("Signs"));
    setWindowIcon(programIcon());
    setModal(true);
    if (now_.use == SignUse::SECTIONS) restoreUse_ = SignUse::SECTIONS;

    windowOnly_ = new QCheckBox(QStringLiteral("&No sign, window only"), this);
    windowOnly_->setChecked(now_.use == SignUse::NONE);
    list_ = new QListWidget(this);
    list_->setMinimumWidth(380);

    kind_ = new QComboBox(this);
    for (const SignKind kind : {SignKind::TCP, SignKind::SERIAL, SignKind::MATRIX})
        kind_->addItem(QString::fromLatin1(kindText(kind)));
    form_ = new QFormLayout;
    form_->addRow(QStringLiteral("&Kind:"), kind_);
    for (const FieldRow& row : FIELD_ROWS) {
        QWidget* field = nullptr;
        if (row.choice) {
            auto* box = new QComboBox(this);
            box->setEditable(row.editable);
            field = box;
        } else {
            field = new QLineEdit(this);
        }
        fields_[row.key] = field;
        form_->addRow(QString::fromLatin1(row.label), field);
    }
    auto* devices = static_cast<QComboBox*>(fields_.at("Device"));
    for (const std::string& port : serialPorts()) devices->addItem(QString::fromStdString(port));
    auto* bauds = static_cast<QComboBox*>(fields_.at("Baud"));
    for (const int32_t baud : BAUD_RATES) bauds->addItem(QString::number(baud));
    auto* flows = static_cast<QComboBox*>(fields_.at("Flow"));
    for (const FlowControl flow : {FlowControl::NONE, FlowControl::RTS_CTS, FlowControl::XON_XOFF})
        flows->addItem(QString::fromLatin1(flowControlText(flow)));
    auto* glyphs = static_cast<QComboBox*>(fields_.at("Glyph"));
    for (const int height : GLYPH_HEIGHTS) glyphs->addItem(QString::fromStdString(glyphText(height)));

    add_ = new QPushButton(QStringLiteral("&Add"), this);
    change_ = new QPushButton(QStringLiteral("C&hange"), this);
    remove_ = new QPushButton(QStringLiteral("&Remove"), this);
    test_ = new QPushButton(QStringLiteral("&Test"), this);
    add_->setToolTip(QStringLiteral("Adds the sign the fields describe"));
    change_->setToolTip(QStringLiteral("Gives the chosen sign the fields' values"));
    test_->setToolTip(
        QStringLiteral("Lights every cell of the chosen sign, then shows row numbers and column letters"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    save_ = buttons->button(QDialogButtonBox::Save);
    message_ = new QLabel(this);
    message_->setWordWrap(true);

    auto* rowButtons = new QHBoxLayout;
    for (QPushButton* button : {add_, change_, remove_, test_}) {
        button->setAutoDefault(false);
        rowButtons->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(windowOnly_);
    layout->addWidget(list_);
    layout->addLayout(form_);
    layout->addLayout(rowButtons);
    layout->addWidget(message_);
    layout->addWidget(buttons);

    connect(windowOnly_, &QCheckBox::toggled, this, &SignsDialog::windowOnlyToggled);
    connect(list_, &QListWidget::currentRowChanged, this, &SignsDialog::rowChanged);
    connect(kind_, &QComboBox::currentIndexChanged, this, &SignsDialog::kindChanged);
    connect(add_, &QPushButton::clicked, this, &SignsDialog::addSign);
    connect(change_, &QPushButton::clicked, this, &SignsDialog::changeSign);
    connect(remove_, &QPushButton::clicked, this, &SignsDialog::removeSign);
    connect(test_, &QPushButton::clicked, this, &SignsDialog::startTest);
    connect(buttons, &QDialogButtonBox::accepted, this, &SignsDialog::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &SignsDialog::reject);

    // Every field starts at its default, the kind's own port last.
    for (const SignKind kind : {SignKind::SERIAL, SignKind::MATRIX, SignKind::TCP}) showSign(defaultSign(kind));
    refreshList();
    if (list_->count() > 0) list_->setCurrentRow(0);
    rowChanged();
    poll_.start(POLL_MS, this);
}

// A look-up still under way ends on its own thread and frees itself.
SignsDialog::~SignsDialog() = default;

QWidget* SignsDialog::field(const std::string& key) const {
    const auto found = fields_.find(key);
    return found != fields_.end() ? found->second : nullptr;
}

QString SignsDialog::message() const { return message_->text(); }

bool SignsDialog::firstListed() const {
    return now_.use == SignUse::ALL || (now_.use == SignUse::NONE && restoreUse_ == SignUse::ALL);
}

std::vector<SignConfig> SignsDialog::listed() const {
    std::vector<SignConfig> signs;
    if (firstListed()) signs.push_back(now_.first);
    signs.insert(signs.end(), now_.more.begin(), now_.more.end());
    return signs;
}

void SignsDialog::showSign(const SignConfig& sign) {
    const QSignalBlocker quiet(kind_);
    kind_->setCurrentIndex(static_cast<int>(sign.kind));
    for (const auto& [key, value] : signSectionKeys(sign))
        if (QWidget* edit = field(key)) setFieldText(edit, QString::fromStdString(value));
    kindChanged();
}

void SignsDialog::kindChanged() {
    const SignKind kind = static_cast<SignKind>(kind_->currentIndex());
    const std::vector<std::pair<std::string, std::string>> keys = signSectionKeys(defaultSign(kind));
    for (const FieldRow& row : FIELD_ROWS) {
        const bool shown =
            std::any_of(keys.begin(), keys.end(), [&row](const auto& key) { return key.first == row.key; });
        form_->setRowVisible(fields_.at(row.key), shown);
    }
    // A port still at the other kind's default takes this kind's.
    auto* port = static_cast<QLineEdit*>(fields_.at("IPPort"));
    const int32_t other = kind == SignKind::MATRIX ? DEFAULT_TCP_SIGN_PORT : DEFAULT_MATRIX_PORT;
    if (port->text().trimmed() == QString::number(other) || port->text().trimmed().isEmpty())
        port->setText(QString::number(defaultSign(kind).port));
}

void SignsDialog::rowChanged() {
    const int row = list_->currentRow();
    const bool chosen = row >= 0 && row < list_->count() && now_.use != SignUse::NONE;
    change_->setEnabled(chosen);
    remove_->setEnabled(chosen);
    test_->setEnabled(chosen);
    add_->setEnabled(now_.use != SignUse::NONE);
    list_->setEnabled(now_.use != SignUse::NONE);
    if (chosen) showSign(listed()[static_cast<size_t>(row)]);
}

std::optional<SignConfig> SignsDialog::editedSign() {
    SignConfig sign = defaultSign(static_cast<SignKind>(kind_->currentIndex()));
    for (const auto& entry : signSectionKeys(sign)) {
        const std::string& key = entry.first;
        QWidget* edit = field(key);
        if (edit == nullptr) continue;   // the kind, chosen above
        const std::string text = fieldText(edit).toStdString();
        if (!setSignValue(sign, key, text)) {
            const auto row = std::find_if(std::begin(FIELD_ROWS), std::end(FIELD_ROWS),
                                          [&key](const FieldRow& r) { return key == r.key; });
            const QString name = plainLabel(row->label);
            showMessage(
                text.empty()
                    ? QStringLiteral("%1 is missing: give %2.").arg(name, QString::fromStdString(signValueHint(key)))
                    : QStringLiteral("%1 \"%2\" is not good: give %3.")
                          .arg(name, QString::fromStdString(text), QString::fromStdString(signValueHint(key))));
            edit->setFocus();
            return std::nullopt;
        }
    }
    lookUp(sign);
    return sign;
}

void SignsDialog::lookUp(const SignConfig& sign) {
    lookup_.reset();   // an earlier answer is no longer wanted
    in_addr numeric{};
    if (sign.kind == SignKind::SERIAL || parseIPv4(sign.host.c_str(), numeric)) {
        showMessage({});
        return;
    }
    lookup_ = startNameLookup(sign.host);
    const QString host = QString::fromStdString(sign.host);
    if (lookup_ == nullptr) {
        showMessage(QStringLiteral("Warning: the host name \"%1\" cannot be looked up now; the sign is kept and "
                                   "looked for while the game runs.")
                        .arg(host));
        return;
    }
    showMessage(lookingUp(host));
}

void SignsDialog::showLookup() {
    if (lookup_ == nullptr || !lookup_->done.load(std::memory_order_acquire)) return;
    const QString host = QString::fromStdString(lookup_->host);
    const bool said = message() == lookingUp(host);   // not replaced by a message since
    const std::shared_ptr<NameLookup> ended = std::move(lookup_);
    if (!said) return;
    if (ended->found) {
        char address[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &ended->address, address, sizeof address);
        showMessage(QStringLiteral("The host name \"%1\" is %2.").arg(host, QString::fromLatin1(address)));
    } else {
        showMessage(QStringLiteral("Warning: the host name \"%1\" does not resolve now; the sign is kept and looked "
                                   "for again while the game runs.")
                        .arg(host));
    }
}

void SignsDialog::addSign() {
    if (listed().size() >= static_cast<size_t>(MAX_SIGNS) || now_.more.size() >= static_cast<size_t>(MAX_SIGNS - 1)) {
        showMessage(QStringLiteral("There are %1 signs already, as many as the game drives.").arg(listed().size()));
        return;
    }
    const std::optional<SignConfig> sign = editedSign();
    if (!sign) return;
    now_.more.push_back(*sign);
    applyNow();
    list_->setCurrentRow(list_->count() - 1);
}

void SignsDialog::changeSign() {
    const int row = list_->currentRow();
    if (row < 0) return;
    const std::optional<SignConfig> sign = editedSign();
    if (!sign) return;
    if (firstListed() && row == 0) {
        if (sign->kind != SignKind::TCP) {
            showMessage(
                QStringLiteral("The first sign is the TCP sign of [Settings] IPAddress and IPPort; add a "
                               "serial or matrix sign as a sign of its own."));
            return;
        }
        now_.first.host = sign->host;
        now_.first.port = sign->port;
    } else {
        now_.more[static_cast<size_t>(row - (firstListed() ? 1 : 0))] = *sign;
    }
    applyNow();
    list_->setCurrentRow(row);
}

void SignsDialog::removeSign() {
    const int row = list_->currentRow();
    if (row < 0) return;
    if (firstListed() && row == 0) {
        now_.use = SignUse::SECTIONS;   // the [Settings] address stays, unused
        restoreUse_ = SignUse::SECTIONS;
    } else {
        now_.more.erase(now_.more.begin() + (row - (firstListed() ? 1 : 0)));
    }
    applyNow();
    list_->setCurrentRow(std::min(row, list_->count() - 1));
    rowChanged();
}

void SignsDialog::windowOnlyToggled(bool on) {
    if (on == (now_.use == SignUse::NONE)) return;
    now_.use = on ? SignUse::NONE : restoreUse_;
    applyNow();
    rowChanged();
}

void SignsDialog::applyNow() {
    endTest();   // the rows may move
    applied_ = true;
    apply_(now_);
    refreshList();
}

void SignsDialog::refreshList() {
    const std::vector<SignConfig> signs = listed();
    const QSignalBlocker quiet(list_);
    while (list_->count() > static_cast<int>(signs.size())) delete list_->takeItem(list_->count() - 1);
    while (list_->count() < static_cast<int>(signs.size())) list_->addItem(QString());
    for (size_t i = 0; i < signs.size(); ++i) {
        const bool driven = now_.use != SignUse::NONE && i < live_.size();
        const QString text =
            QStringLiteral("%1. %2 - %3")
                .arg(i + 1)
                .arg(QString::fromStdString(describeSign(signs[i])),
                     driven ? QString::fromLatin1(linkStateText(live_.state(i))) : QStringLiteral("not in use"));
        QListWidgetItem* item = list_->item(static_cast<int>(i));
        if (item->text() != text) item->setText(text);
    }
    emit statesShown();
}

void SignsDialog::showMessage(const QString& text) { message_->setText(text); }

void SignsDialog::startTest() {
    const int row = list_->currentRow();
    if (row < 0 || now_.use == SignUse::NONE) return;
    endTest();
    testRow_ = row;
    testSent_ = 0;
    testClock_.start();
    showMessage(QStringLiteral("Testing sign %1...").arg(row + 1));
    stepTest();
}

// The full frame once the sign answers, then the rows and columns; the sign
// takes no game frame from the first test frame until the last has had its time.
void SignsDialog::stepTest() {
    if (testRow_ < 0) return;
    const auto index = static_cast<size_t>(testRow_);
    if (testSent_ == 0) {
        if (live_.state(index) != LinkState::CONNECTED) {
            if (testClock_.elapsed() < TEST_WAIT_MS) return;
            showMessage(QStringLiteral("Sign %1 is not answering: no test pattern sent.").arg(testRow_ + 1));
            testRow_ = -1;
            return;
        }
    } else if (testClock_.elapsed() < TEST_STEP_MS) {
        return;
    }
    const auto& frames = testPatternFrames();
    if (testSent_ == static_cast<int>(frames.size())) {
        endTest();
        return;
    }
    live_.sendTo(index, frames[static_cast<size_t>(testSent_)]);
    ++testSent_;
    testClock_.start();
    if (testSent_ == static_cast<int>(frames.size()))
        showMessage(QStringLiteral("Test pattern sent to sign %1: every cell lit, then each row's number and each "
                                   "column's letter (1BCD...T).")
                        .arg(testRow_ + 1));
}

void SignsDialog::endTest() {
    if (testRow_ >= 0) live_.release(static_cast<size_t>(testRow_));
    testRow_ = -1;
}

void SignsDialog::timerEvent(QTimerEvent* event) {
    if (event->timerId() != poll_.timerId()) {
        QDialog::timerEvent(event);
        return;
    }
    live_.checkConnections();
    stepTest();
    refreshList();
    showLookup();
}

void SignsDialog::save() {
    if (path_.empty()) {
        showMessage(QStringLiteral("There is no settings file to save the signs in (no home folder)."));
        return;
    }
    if (!saveSignSettings(path_, before_, now_)) {
        showMessage(QStringLiteral("Could not save the signs in %1.").arg(QString::fromStdString(path_)));
        return;
    }
    before_ = now_;
    accept();
}

void SignsDialog::done(int result) {
    poll_.stop();
    endTest();
    if (result != QDialog::Accepted && applied_) apply_(before_);
    applied_ = false;
    QDialog::done(result);
}

}   // namespace marshdash
