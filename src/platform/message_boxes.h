#pragma once

#include <QString>

class QWidget;

namespace kestrova {

enum class BoxIcon { Information, Question, Warning, Critical };
enum class BoxButtons { Ok, YesNo };
enum class BoxAnswer { Ok, Yes, No };

// Every message box of the program goes through here, so tests can see and answer them.
// Texts may hold a single carriage return ('\r') as their line break.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Modal: the event loop keeps running (datagrams, timers) while the box is open.
    // With Yes/No, No is the default button.
    virtual BoxAnswer show(QWidget* parent, BoxIcon icon, BoxButtons buttons, const QString& title,
                           const QString& text) = 0;
};

class QtMessageBoxes final : public MessageBoxes {
public:
    BoxAnswer show(QWidget* parent, BoxIcon icon, BoxButtons buttons, const QString& title,
                   const QString& text) override;
};

} // namespace kestrova
