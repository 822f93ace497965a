/*
 * Keeps the rows of the users table. It builds and parses the security level string, checks the
 * dialog's input in a fixed order before a duplicate scan, and writes rows. AddUser and EditUser
 * write the login, name, user id and level into the row and post it; only then is a typed password
 * handed to the engine's session. The refusal helpers return the text, the caption and the box to
 * focus, and show nothing themselves.
 */
#include "shell/session/Users.h"

#include "platform/db/Backend.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"

namespace {

QString text(qvn::db::Table &t, const char *field)
{
    // Trimmed, so stored values padded with spaces compare equal to typed ones.
    return t.fieldByName(QString::fromLatin1(field)).asString().trimmed();
}

void set(qvn::db::Table &t, const char *field, const QString &value)
{
    t.fieldByName(QString::fromLatin1(field)).setAsString(value);
}

// The fields the dialog owns. The password is none of them: rows never carry it.
void writeUser(qvn::db::Table &users, const UserInput &input)
{
    set(users, "plogin", input.login.trimmed().toUpper());
    set(users, "pname", input.name.trimmed());
    set(users, "UID", input.userId.trimmed());
    set(users, "plevel", SecurityLevelString(input.boxes));
}

// A typed password goes to the engine, which stores its hash; none typed keeps the stored one.
void setPasswordIfTyped(qvn::db::Table &users, const UserInput &input)
{
    const QString password = input.password.trimmed();
    // A password of only spaces counts as none, and the stored one stays. The login is trimmed and
    // upper-cased exactly as writeUser stores it, so the engine gets the same id the row holds.
    if (!password.isEmpty())
        users.database()->session().setPassword(input.login.trimmed().toUpper(), password, users.timeout());
}

} // namespace

QString SecurityLevelString(const SecurityBoxes &boxes)
{
    QString level;
    // Right 9 replaces any other ticks with the full string. For example, boxes 2 and 9 with A
    // give "123456789A".
    if (boxes.rights[8]) {
        level = QStringLiteral("123456789");
    } else {
        // Covers rights 1 to 8 only: index 0 gives '1' and index 7 gives '8'. Boxes 1 and 3 with A
        // give "13A".
        for (int i = 0; i < 8; ++i)
            if (boxes.rights[std::size_t(i)])
                level += QChar(u'1' + i);
    }
    if (boxes.ownInvoicesOnly)
        level += QLatin1Char('A');
    // "Not Set" holds no digit and no upper-case 'A', so SecurityBoxesFromLevel reads it back as
    // all boxes clear.
    return level.isEmpty() ? QStringLiteral("Not Set") : level;
}

SecurityBoxes SecurityBoxesFromLevel(const QString &level)
{
    SecurityBoxes boxes;
    const QString l = level.trimmed();
    // Each digit is tested on its own, so "123456789" ticks all nine boxes; a level saved with
    // right 9 comes back with every box ticked.
    for (int i = 0; i < 9; ++i)
        boxes.rights[std::size_t(i)] = l.contains(QChar(u'1' + i));
    boxes.ownInvoicesOnly = l.contains(QLatin1Char('A'));
    return boxes;
}

std::optional<UserRefusal> CheckUser(UserInput &input, const EditedUser &edited, qvn::db::Table &users)
{
    // Done before the checks, so the empty check and the duplicate scan both see " b " as "B", and
    // the caller gets the changed value back.
    input.userId = input.userId.trimmed().toUpper();
    const bool isNew = edited.login.isEmpty() && edited.userId.isEmpty();
    if (input.login.trimmed().isEmpty())
        return UserRefusal{QStringLiteral("Your user login ID is required."), QStringLiteral("Your Login ID"),
                           QStringLiteral("Edit1")};
    if (input.name.trimmed().isEmpty())
        return UserRefusal{QStringLiteral("You have not entered a name or description."), QStringLiteral("Your Name"),
                           QStringLiteral("Edit2")};
    // A password is required only for a new user; an edited user may leave it empty.
    if (isNew && input.password.trimmed().isEmpty())
        return UserRefusal{QStringLiteral("You have not entered a password."), QStringLiteral("Password"),
                           QStringLiteral("Edit3")};
    if (input.userId.isEmpty())
        return UserRefusal{QStringLiteral("You have not entered a User ID."), QStringLiteral("User ID"),
                           QStringLiteral("Edit4")};

    const QString login = input.login.trimmed();
    // The scan moves the cursor, so the current row (the one being edited) is saved here and
    // restored after the loop.
    const qvn::db::Bookmark current = users.bookmark();
    std::optional<UserRefusal> refusal;
    // The loop stops at the first refusal, and in each row the user id is tested before the login.
    // The edited row is passed over by comparing against the edited values, not by row identity:
    // keeping one's own user id or login never counts as a clash.
    for (users.first(); !users.eof() && !refusal; users.next()) {
        if (text(users, "UID") == input.userId && input.userId != edited.userId)
            refusal = UserRefusal{QStringLiteral("This User ID is already assigned. Please enter a different User ID."),
                                  QStringLiteral("User ID"), QStringLiteral("Edit4"), true};
        else if (text(users, "plogin").compare(login, Qt::CaseInsensitive) == 0 &&
                 login.compare(edited.login, Qt::CaseInsensitive) != 0)
            refusal = UserRefusal{
                QStringLiteral("This Login ID is already assigned. Please enter a different Login ID."),
                QStringLiteral("Login ID"), QStringLiteral("Edit1"), true};
    }
    // When there was no valid position, the cursor is left wherever the scan ended.
    if (current.isValid())
        users.gotoBookmark(current);
    return refusal;
}

void AddUser(qvn::db::Table &users, const UserInput &input)
{
    users.append();
    writeUser(users, input);
    set(users, "plogged", QStringLiteral("N"));
    users.post();
    // Runs after post, so a post that throws leaves no password stored.
    setPasswordIfTyped(users, input);
}

void EditUser(qvn::db::Table &users, const UserInput &input)
{
    users.edit();
    // On any failure the edit is cancelled, so the table does not stay in edit mode, and the error
    // is rethrown. The password is then never set.
    try {
        writeUser(users, input);
        users.post();
    } catch (...) {
        users.cancel();
        throw;
    }
    setPasswordIfTyped(users, input);
}

std::optional<UserRefusal> EditRefusal(qvn::db::Table &users, const QString &currentLogin)
{
    // Only a row marked "Y" for a different login is refused; one's own row may be edited even
    // while logged in.
    if (text(users, "plogged") == QLatin1String("Y") &&
        text(users, "plogin").compare(currentLogin.trimmed(), Qt::CaseInsensitive) != 0)
        return UserRefusal{
            QStringLiteral("This person is currently logged in and active. Unable to modify their login while active."),
            QStringLiteral("User Active"), QString()};
    return std::nullopt;
}

std::optional<UserRefusal> DeleteRefusal(qvn::db::Table &users, const QString &currentUserId)
{
    // An empty current user id skips this test, so that a blank id never matches rows.
    if (!currentUserId.trimmed().isEmpty() && text(users, "UID") == currentUserId.trimmed())
        return UserRefusal{QStringLiteral("You cannot delete your own login ID while you are logged in with it."),
                           QStringLiteral("Delete User ID"), QString()};
    // Matched without regard to case, so a "sysop" row is protected as well.
    if (text(users, "plogin").compare(QLatin1String("SYSOP"), Qt::CaseInsensitive) == 0)
        return UserRefusal{
            QStringLiteral(
                "This login ID may not be deleted. You can only change the password. A SYSOP ID is required."),
            QStringLiteral("SYSOP"), QString()};
    return std::nullopt;
}
