// The database a desk works in, chosen in the window instead of a settings file or the command
// line: a file, or a PostgreSQL server's database (its password in libpq's password file, never
// here). 测试连接 opens it and says how that went; 保存 opens it too and only when that succeeds
// keeps it as the setting database/file, which the login then uses and the next start opens.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

inline constexpr int kDefaultServerPort = 5432;

// postgresql://USER@HOST:PORT/DATABASE, each part encoded, so that no field changes another.
QString ServerUrl(const QString& host, int port, const QString& database, const QString& user);

class ConnectionDialog : public QDialog {
public:
    // `current`: the file or URL the desk works in now, which the fields show first.
    explicit ConnectionDialog(const QString& current, QWidget* parent = nullptr);
    // After 保存: the file or URL kept.
    const QString& Target() const { return target_; }

private:
    void Show(const QString& current);
    void ChooseFile();
    // The file or URL of the fields; empty, with the reason in the red line, when one is missing.
    QString Chosen();
    // Opens the database of the fields; says in the red line how that went.
    bool Test();
    void Save();
    void EnableFields();

    QRadioButton* fileChoice_;
    QRadioButton* serverChoice_;
    QLineEdit* file_;
    QLineEdit* host_;
    QSpinBox* port_;
    QLineEdit* database_;
    QLineEdit* user_;
    QLabel* message_;
    QString target_;
};
