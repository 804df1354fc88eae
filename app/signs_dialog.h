#pragma once
// Options > Signs: the signs with their live state, "no sign, window only",
// adding, changing and removing TCP, serial and matrix signs, a test pattern
// for one sign, and saving them into Settings.ini. Every change drives the
// signs at once, so their state shows and the test reaches them; Cancel
// brings back the signs as they were.

#include <QBasicTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/sign_settings.h"
#include "terminal/sign_set.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QListWidget;
class QPushButton;

namespace marshdash {

struct NameLookup;

// The serial ports under `dev`: the names in dev/serial/by-id where there
// are any, then the ttyUSB, ttyACM and ttyS devices none of them names.
std::vector<std::string> serialPorts(const std::string& dev = "/dev");

class SignsDialog : public QDialog {
    Q_OBJECT
public:
    // Drives these signs from now on.
    using Apply = std::function<void(const SignSettings& signs)>;

    // How long a test waits for its sign to answer, and shows each of its frames.
    static constexpr int TEST_WAIT_MS = 5000;
    static constexpr int TEST_STEP_MS = 1500;

    // A host name given is looked up in the background (terminal/address's
    // resolver, as the links do): the window and the signs never wait on a
    // name server, and the answer is shown when it comes.
    SignsDialog(QWidget* owner, SignSet& live, const SignSettings& current, std::string settingsPath, Apply apply);
    ~SignsDialog() override;

    const SignSettings& signSettings() const { return now_; }

    QCheckBox* windowOnlyBox() const { return windowOnly_; }
    QListWidget* signList() const { return list_; }
    QComboBox* kindBox() const { return kind_; }
    // The editor's field for a [SignN] key: a QLineEdit or, for Device, Baud,
    // Flow and Glyph, a QComboBox.
    QWidget* field(const std::string& key) const;
    QPushButton* addButton() const { return add_; }
    QPushButton* changeButton() const { return change_; }
    QPushButton* removeButton() const { return remove_; }
    QPushButton* testButton() const { return test_; }
    QPushButton* saveButton() const { return save_; }
    // The last message or warning shown.
    QString message() const;
    // A test pattern is being sent, or still holds its sign.
    bool testing() const { return testRow_ >= 0; }

    void done(int result) override;

signals:
    // The list has just been brought up to date with the signs' states.
    void statesShown();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void addSign();
    void changeSign();
    void removeSign();
    void startTest();
    void save();
    void windowOnlyToggled(bool on);
    void kindChanged();
    void rowChanged();

    // The signs the list shows, the first sign at row 0 when it is in use.
    std::vector<SignConfig> listed() const;
    bool firstListed() const;
    // The editor's sign; none, with a message, when a field is not good.
    std::optional<SignConfig> editedSign();
    void showSign(const SignConfig& sign);
    void applyNow();
    void refreshList();
    void showMessage(const QString& text);
    void stepTest();
    // Gives the tested sign back to the game's frames.
    void endTest();
    // Starts looking up the host of `sign` when it is a name; says so.
    void lookUp(const SignConfig& sign);
    // The answer of a look-up that has ended, once.
    void showLookup();

    SignSet& live_;
    SignSettings before_;
    SignSettings now_;
    SignUse restoreUse_ = SignUse::ALL;   // what turning off window only brings back
    std::string path_;
    Apply apply_;
    std::shared_ptr<NameLookup> lookup_;   // the last host name given, while it is looked up
    bool applied_ = false;

    QCheckBox* windowOnly_;
    QListWidget* list_;
    QComboBox* kind_;
    QFormLayout* form_;
    std::map<std::string, QWidget*> fields_;
    QPushButton* add_;
    QPushButton* change_;
    QPushButton* remove_;
    QPushButton* test_;
    QPushButton* save_;
    QLabel* message_;

    QBasicTimer poll_;
    // A test under way: its sign's row, the frames sent so far, since when.
    int testRow_ = -1;
    int testSent_ = 0;
    QElapsedTimer testClock_;
};

}   // namespace marshdash
