#include "interface/port_list_problems.h"

#include "platform/dialogs.h"

#include <QDir>

namespace {

// A file of thousands of bad lines would make a box taller than any screen.
constexpr std::size_t mostLinesTold = 20;

QString lineText(const ComportsLineProblem& problem)
{
    const QString where = QStringLiteral("Line %1, \"%2\": ").arg(problem.line).arg(problem.text);
    switch (problem.kind) {
    case ComportsLineProblem::Kind::NotUnderstood:
        return where + QStringLiteral("not understood.");
    case ComportsLineProblem::Kind::Duplicate:
        return where + QStringLiteral("this name is mapped on line %1 already; the first mapping is used.")
                           .arg(problem.usedLine);
    case ComportsLineProblem::Kind::NameOnly:
        return where + QStringLiteral("a name without a device, used only when no other port is listed.");
    case ComportsLineProblem::Kind::NoDevice:
        return where + QStringLiteral("%1 does not exist.").arg(problem.device);
    case ComportsLineProblem::Kind::NoTerminal:
        return where + QStringLiteral("%1 is not a serial port.").arg(problem.device);
    }
    return where;
}

} // namespace

QString portListProblemsText(const QString& comportsPath, const std::vector<ComportsLineProblem>& problems)
{
    if (problems.empty())
        return {};
    QStringList lines{QStringLiteral("Some lines of %1 are not used:").arg(QDir::toNativeSeparators(comportsPath)),
                      QString()};
    for (std::size_t i = 0; i < problems.size() && i < mostLinesTold; ++i)
        lines << lineText(problems[i]);
    if (problems.size() > mostLinesTold)
        lines << QStringLiteral("... and %1 more.").arg(problems.size() - mostLinesTold);
    lines << QString()
          << QStringLiteral("A line maps a port name to a device, as \"COM3 /dev/ttyUSB0\" or \"COM3 ttyUSB0\"; "
                            "a \"#\" starts a comment.");
    return lines.join(QLatin1Char('\n'));
}

void reportPortListProblems(const PortScanPlaces& places)
{
    const QString text = portListProblemsText(comportsFilePath(places), comportsLineProblems(places));
    if (!text.isEmpty())
        dialogs().warning(text);
}
