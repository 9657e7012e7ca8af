/*
 * Reads the display settings, storing a default for each missing one, and packs them with the
 * user's data into the parameters of a login. A colour is a text in the settings, a TColor in
 * DisplaySettings and an integer in the parameters. Both loops number the colours from 1, so index
 * 0 is "Color-1" in the settings and in the parameters.
 */
#include "services/HostSettings.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "qt/peers/Look.h"

namespace {

constexpr const char* kDefaultDigitalFormat = ",0.00;-,0.00";
// Focused row, odd-row stripe, two spare, grid background, special approval, second review.
constexpr const char* kDefaultColors[7] = {"#3a6ea5", "#eef3fa", "#fff8dc", "#e6e6e6", "#fdfdf8", "#ffd8b0", "#ffeea0"};

// Only an absent key gets the fallback; one that is present but empty comes back empty.
QString Setting(QSettings& s, const QString& key, const QString& fallback)
{
    if (!s.contains(key)) s.setValue(key, fallback);
    return s.value(key).toString();
}

TColor ToTColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// The settings and their folder are the user's alone.
void KeepSettingsPrivate(QSettings& settings)
{
    // Writes the pending values out first, so that the permissions apply to the file that holds
    // them.
    settings.sync();
    const QFileInfo file(settings.fileName());
    // Without the execute right the owner could not reach the files in the folder.
    QFile::setPermissions(file.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(file.absoluteFilePath(), QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace

DisplaySettings LoadDisplaySettings()
{
    QSettings s;
    s.beginGroup(QStringLiteral("display"));
    DisplaySettings d;
    d.DigitalFormat = peers::Std(Setting(s, QStringLiteral("DigitalFormat"), QString::fromUtf8(kDefaultDigitalFormat)));
    for (size_t i = 0; i < d.Colors.size(); ++i) {
        const QString key = QStringLiteral("Color-%1").arg(i + 1);
        QColor c(Setting(s, key, QString::fromLatin1(kDefaultColors[i])));
        // A text that QColor cannot read gives the default colour, but stays in the settings as it
        // is.
        d.Colors[i] = ToTColor(c.isValid() ? c : QColor(QString::fromLatin1(kDefaultColors[i])));
    }
    s.endGroup();
    KeepSettingsPrivate(s);
    return d;
}

std::map<std::string, Variant> LoginParameters(const HostUser& user, const DisplaySettings& display)
{
    std::map<std::string, Variant> p = {
        {"AreaCode", user.AreaCode},   {"OrgCode", user.OrgCode},     {"OrgName", user.OrgName},
        {"isBillAll", user.IsBillAll}, {"RightCode", user.RightCode}, {"DigitalFormat", display.DigitalFormat},
    };
    for (size_t i = 0; i < display.Colors.size(); ++i)
        p["Color-" + std::to_string(i + 1)] = Variant(static_cast<int64_t>(display.Colors[i]));
    return p;
}
