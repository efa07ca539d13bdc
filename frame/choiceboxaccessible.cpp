/*
 * Gives every ChoiceBox an accessibility interface of its own, through a factory Qt consults with
 * an object's class name. The interface reports a combo box with two children, the drop-down list
 * at index 0 and the text entry at index 1, and the box's current text as its value. Both of its
 * actions toggle the popup. installChoiceBoxAccessible registers the factory once, however many
 * boxes call it.
 */
#include "frame/choiceboxaccessible.h"

#include "frame/editfield.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QLineEdit>

namespace {

class ChoiceBoxAccessible : public QAccessibleWidget
{
public:
    explicit ChoiceBoxAccessible(ChoiceBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    ChoiceBox* box() const { return static_cast<ChoiceBox*>(object()); }

    // The drop-down list, then the text entry.
    int childCount() const override { return 2; }

    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index != 1)
            return nullptr;
        // The form names the box after building it: the entry takes the name
        // when a reader comes to it.
        QLineEdit* entry = box()->lineEdit();
        // Set only when it differs, so repeated queries by a reader change nothing once the names
        // agree.
        if (entry->accessibleName() != box()->accessibleName())
            entry->setAccessibleName(box()->accessibleName());
        return QAccessible::queryAccessibleInterface(entry);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        if (child->object() == box()->view())
            return 0;
        if (child->object() == box()->lineEdit())
            return 1;
        return -1;
    }

    // Qt passes screen coordinates here, so the entry's rectangle is mapped to global ones first;
    // any point outside the entry, the arrow button included, gives no child.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QLineEdit* entry = box()->lineEdit();
        const QRect global(entry->mapToGlobal(QPoint(0, 0)), entry->size());
        return global.contains(x, y) ? child(1) : nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    void doAction(const QString& action) override
    {
        if (action != showMenuAction() && action != pressAction())
            return;
        // The list's visibility decides the direction, so the same action closes an open popup and
        // opens a closed one.
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* choiceBoxFactory(const QString& key, QObject* object)
{
    // Qt passes the class name as the key; the cast also turns away any other object that reports
    // that name.
    if (key == QLatin1String("ChoiceBox"))
        if (auto* box = qobject_cast<ChoiceBox*>(object))
            return new ChoiceBoxAccessible(box);
    return nullptr;
}

} // namespace

void installChoiceBoxAccessible()
{
    // A function-local static is initialised once, even with concurrent calls, so the factory is
    // never installed twice.
    static const bool installed = [] {
        QAccessible::installFactory(choiceBoxFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
