#include "interface/creation_key.h"

#include "services/text_tables.h"

QString CaptionText::current() const
{
    if (propertyCaption < 0)
        return literal;
    return PropertyCaptions[static_cast<std::size_t>(propertyCaption)].current;
}

bool NodeCondition::holds(const QString& node) const
{
    switch (kind) {
    case Kind::Always:
        return true;
    case Kind::NodeContains:
        return node.contains(text, Qt::CaseSensitive);
    case Kind::NodeContainedIn:
        return text.contains(node, Qt::CaseSensitive);
    }
    return false;
}

bool KeyMatch::matches(const QString& node) const
{
    if (!node.contains(contains, Qt::CaseSensitive))
        return false;
    if (!alsoContains.isEmpty() && !node.contains(alsoContains, Qt::CaseSensitive))
        return false;
    return notContains.isEmpty() || !node.contains(notContains, Qt::CaseSensitive);
}
