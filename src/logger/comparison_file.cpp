#include "logger/comparison_file.h"

#include "logger/line_appender.h"
#include "logger/store_file.h"
#include "platform/number_text.h"

namespace {

const QString tab = QStringLiteral("\t");
const QString lineEnd = QStringLiteral("\r\n");

// The difference is shown with as many digits as the reference mean was written
// with: each digit becomes "0", the decimal separator stays, anything else goes.
QString differencePattern(const QString& referenceMeanText)
{
    const QChar separator = localeFormats().decimalSeparator;
    QString pattern;
    for (QChar c : referenceMeanText) {
        if (c >= u'0' && c <= u'9')
            pattern += u'0';
        else if (c == separator)
            pattern += u'.';
    }
    return pattern;
}

} // namespace

std::vector<int> comparedChannels(const std::vector<ChannelResultRecord>& records,
                                  int referenceChannel)
{
    std::vector<int> compared;
    for (int p = 0; p < int(records.size()); ++p) {
        const QString name = records[std::size_t(p)].channelName.toLower();
        if (name.contains(QStringLiteral("setpoint")) || name.contains(QStringLiteral("proc var"))
            || p + 1 == referenceChannel)
            continue;
        compared.push_back(p);
    }
    return compared;
}

QString comparisonHeader(const std::vector<std::optional<QString>>& comparedSerials)
{
    QString first = tab + tab;
    QString second = padColumn(QStringLiteral("SetPoint")) + tab
        + padColumn(QStringLiteral("Reference")) + tab;
    int q = 1;
    for (const auto& serial : comparedSerials) {
        const QString number = QString::number(q++);
        first += padColumn(QStringLiteral("Value ") + number + u' '
                           + serial.value_or(QStringLiteral("?")))
            + tab + tab;
        second += padColumn(QStringLiteral("Value ") + number) + tab
            + padColumn(QStringLiteral("Difference ") + number) + tab;
    }
    return first + lineEnd + second + lineEnd;
}

std::optional<QString> comparisonLine(const std::vector<ChannelResultRecord>& records,
                                      const std::vector<int>& compared)
{
    if (records.empty())
        return std::nullopt;
    double setpoint = 0;
    double reference = 0;
    if (!parseNumber(records.front().setpoints[0], setpoint)
        || !parseNumber(records.front().referenceMeans[0], reference))
        return std::nullopt;
    QString line = padColumn(formatGeneral(setpoint)) + tab + padColumn(formatGeneral(reference)) + tab;
    for (int p : compared) {
        if (p < 0 || p >= int(records.size()))
            return std::nullopt;
        const ChannelResultRecord& record = records[std::size_t(p)];
        double mean = 0;
        const QString pattern = differencePattern(record.referenceMeans[0]);
        if (!parseNumber(record.channelMeans[0], mean) || pattern.isEmpty())
            return std::nullopt;
        line += padColumn(formatGeneral(mean)) + tab
            + padColumn(formatNumber(pattern, mean - reference)) + tab;
    }
    return line + lineEnd;
}

bool appendComparisonLine(const QString& comparisonFileName,
                          const std::vector<ChannelResultRecord>& records, int referenceChannel,
                          const std::vector<std::optional<QString>>& unitSerials, QString* error)
{
    const std::vector<int> compared = comparedChannels(records, referenceChannel);
    const std::optional<QString> line = comparisonLine(records, compared);
    if (!line) {
        if (error)
            *error = QStringLiteral("A setpoint or mean does not convert to a number.");
        return false;
    }
    std::vector<std::optional<QString>> serials;
    for (int p : compared)
        serials.push_back(std::size_t(p) < unitSerials.size() ? unitSerials[std::size_t(p)]
                                                              : std::nullopt);
    return appendTextLine(comparisonFileName, comparisonHeader(serials), *line, error);
}
