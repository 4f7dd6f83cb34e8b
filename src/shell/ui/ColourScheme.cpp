/*
 * Colours windows and record forms with the user's colour scheme, and gives edit controls their
 * number formats or input masks. The scheme in force lives in a static together with a generation
 * counter; setCurrentColourScheme bumps the counter. Each coloured form records the generation it
 * received, so ShownFormsFilter recolours a form at its next Show only when it is stale. visit
 * walks a form depth first and colours each widget by kind. FormatWatcher follows a form's
 * descendants and applies the ardaneField format when a widget is polished or the property
 * changes. HoverFilter swaps a clickable label's colour while the mouse is over it.
 */
#include "shell/ui/ColourScheme.h"

#include "controls/EditMask.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace shell {

namespace {

// Dynamic properties (see the header for those the screens set).
const char *const FormProperty = "ardaneForm";
// These are set by screens. Role classes a custom widget as edit, panel or grid; KeepColours shuts
// a widget and everything inside it out of the scheme; Clickable asks for the hover colour; Field
// names a display format.
const char *const RoleProperty = "ardaneRole";
const char *const KeepColoursProperty = "ardaneKeepColours";
const char *const ClickableProperty = "ardaneClickable";
const char *const FieldProperty = "ardaneField";
const char *const DisplayFormatProperty = "ardaneDisplayFormat";
const char *const EditMaskProperty = "ardaneEditMask";
// Bookkeeping of this file.
const char *const SchemeColourProperty = "ardaneSchemeLabelColour";  // LABELS as last set
// Hovered marks a label under the mouse and HoverSaved holds its colour from before the hover.
// Generation is the scheme generation a form was coloured with. ReformatHooked and FormatsWatched
// prevent a second connection or a second filter.
const char *const HoveredProperty = "ardaneHovered";
const char *const HoverSavedProperty = "ardaneHoverSaved";
const char *const GenerationProperty = "ardaneSchemeGeneration";
const char *const ReformatHookedProperty = "ardaneReformatHooked";
const char *const WatchedProperty = "ardaneFormatsWatched";

const QString MainWindowName = QStringLiteral("MainFormArdo");

// Function statics are built on first use, so the scheme starts from the default codes without
// depending on initialisation order across files.
firm::ColourScheme &schemeInForce()
{
    static firm::ColourScheme scheme = firm::ColourScheme::fromCodes(firm::defaultColourCodes());
    return scheme;
}

int &schemeGeneration()
{
    // Starts at 1, so a form never coloured, whose property reads as 0, is always stale.
    static int generation = 1;
    return generation;
}

const QList<QPalette::ColorGroup> AllGroups{QPalette::Active, QPalette::Inactive, QPalette::Disabled};
// A disabled control keeps the style's grey text.
const QList<QPalette::ColorGroup> EnabledGroups{QPalette::Active, QPalette::Inactive};

void setRole(QPalette &palette, QPalette::ColorRole role, const QColor &colour,
             const QList<QPalette::ColorGroup> &groups)
{
    // An invalid colour means the scheme leaves that role alone, and the widget keeps its own
    // palette for it.
    if (!colour.isValid())
        return;
    for (QPalette::ColorGroup group : groups)
        palette.setColor(group, role, colour);
}

bool isRecordForm(const QWidget *w)
{
    // Record windows are recognised by the MDIChild name prefix, or by the form property for other
    // record forms.
    return w->objectName().startsWith(QLatin1String("MDIChild")) || w->property(FormProperty).toBool();
}

bool isColourableWindow(const QWidget *w)
{
    // The main window is left out here; only its record-window pages are coloured, by
    // applyColourSchemeToAllForms. Popups, tool tips and other window types fail the type test.
    if (!w->isWindow() || w->objectName() == MainWindowName)
        return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
}

QString roleOf(const QWidget *w)
{
    return w->property(RoleProperty).toString().toLower();
}

bool isEditBox(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)
           || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QTextEdit *>(w)
           || qobject_cast<const QPlainTextEdit *>(w) || roleOf(w) == QLatin1String("edit");
}

bool isPanel(const QWidget *w)
{
    // Only a plain QFrame counts. Subclasses such as QLabel have a different exact meta-object.
    if (w->metaObject() == &QFrame::staticMetaObject) {
        // A separating line is no panel.
        const QFrame::Shape shape = static_cast<const QFrame *>(w)->frameShape();
        return shape != QFrame::HLine && shape != QFrame::VLine;
    }
    return qobject_cast<const QGroupBox *>(w) || roleOf(w) == QLatin1String("panel");
}

bool isGrid(const QWidget *w)
{
    // Header views are item views too, but they keep the style's colours.
    if (qobject_cast<const QHeaderView *>(w))
        return false;
    return qobject_cast<const QAbstractItemView *>(w) || roleOf(w) == QLatin1String("grid");
}

// The text colour a label has when nothing gave it one of its own.
bool isPlainLabelColour(const QLabel *label, const QColor &colour)
{
    // Black, or the application palette's text colour, counts as unset. For example, a label its
    // form made dark red is neither, so it keeps its colour.
    return colour.rgb() == QColor(Qt::black).rgb()
           || colour.rgb() == QApplication::palette(label).color(QPalette::Active, QPalette::WindowText).rgb();
}

// The label's colour apart from the hover.
QColor restingLabelColour(const QLabel *label)
{
    // While the label is hovered its palette shows the hover colour, so the saved value is its
    // real colour.
    if (label->property(HoveredProperty).toBool())
        return label->property(HoverSavedProperty).value<QColor>();
    return label->palette().color(QPalette::Active, QPalette::WindowText);
}

void setLabelTextColour(QLabel *label, const QColor &colour)
{
    QPalette p = label->palette();
    setRole(p, QPalette::WindowText, colour, EnabledGroups);
    label->setPalette(p);
}

class HoverFilter : public QObject
{
public:
    using QObject::QObject;

    // Returns false on every path, so the label still receives its events; the filter only
    // recolours it.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *label = qobject_cast<QLabel *>(watched);
        if (!label)
            return false;
        // The Hovered check keeps a repeated Enter from saving the hover colour as the resting
        // colour.
        if (event->type() == QEvent::Enter && !label->property(HoveredProperty).toBool()) {
            label->setProperty(HoverSavedProperty, label->palette().color(QPalette::Active, QPalette::WindowText));
            setLabelTextColour(label, HoverLabelColour);
            label->setProperty(HoveredProperty, true);
        } else if (event->type() == QEvent::Leave && label->property(HoveredProperty).toBool()) {
            label->setProperty(HoveredProperty, false);
            // A label that follows the scheme returns to the LABELS colour in force now.
            QColor back = label->property(HoverSavedProperty).value<QColor>();
            // For example, if LABELS changed from blue to green during the hover, the saved blue
            // is replaced by green. The bookkeeping property is updated too, so later schemes
            // still recognise the label.
            if (label->property(SchemeColourProperty).value<QColor>().isValid() && currentColourScheme().labels.isValid()) {
                back = currentColourScheme().labels;
                label->setProperty(SchemeColourProperty, back);
            }
            setLabelTextColour(label, back);
        }
        return false;
    }
};

HoverFilter *hoverFilter()
{
    // Created once and owned by the application object; the QPointer lets a deleted filter be
    // built again.
    static QPointer<HoverFilter> filter;
    if (!filter)
        filter = new HoverFilter(QCoreApplication::instance());
    return filter;
}

void colourLabel(QLabel *label, const firm::ColourScheme &scheme)
{
    // The property alone is enough for a label to get the hover filter here, so a screen can mark
    // a label without calling setClickableLabel.
    if (label->property(ClickableProperty).toBool())
        setClickableLabel(label);

    const QColor current = restingLabelColour(label);
    const QColor lastSet = label->property(SchemeColourProperty).value<QColor>();
    // It follows the scheme when it still shows what the scheme gave it last time, or
    // when it shows the default black.
    const bool follows = (lastSet.isValid() && current.rgb() == lastSet.rgb()) || isPlainLabelColour(label, current);

    QPalette p = label->palette();
    if (follows && scheme.labels.isValid()) {
        // While the label is hovered, the new colour goes into the saved slot and is shown when
        // the mouse leaves.
        if (label->property(HoveredProperty).toBool())
            label->setProperty(HoverSavedProperty, scheme.labels);
        else
            setRole(p, QPalette::WindowText, scheme.labels, EnabledGroups);
        label->setProperty(SchemeColourProperty, scheme.labels);
    } else if (!follows) {
        label->setProperty(SchemeColourProperty, QColor());
    }
    setRole(p, QPalette::Window, scheme.labelBackground, AllGroups);
    label->setPalette(p);
    label->setAutoFillBackground(false);
}

void colourEditBox(QWidget *w, const firm::ColourScheme &scheme)
{
    QPalette p = w->palette();
    // Text colour is set for the enabled groups only, background for all groups, so a disabled box
    // still shows the scheme's base.
    setRole(p, QPalette::Text, scheme.edit, EnabledGroups);
    setRole(p, QPalette::Base, scheme.editBackground, AllGroups);
    if (qobject_cast<QComboBox *>(w)) {
        // A closed list box is painted as a button by most styles.
        setRole(p, QPalette::ButtonText, scheme.edit, EnabledGroups);
        setRole(p, QPalette::Button, scheme.editBackground, AllGroups);
    }
    w->setPalette(p);
}

void colourBackground(QWidget *w, const QColor &colour)
{
    if (!colour.isValid())
        return;
    QPalette p = w->palette();
    setRole(p, QPalette::Window, colour, AllGroups);
    w->setPalette(p);
    // A child widget paints its Window colour only with auto-fill on; a top-level window paints
    // its background anyway.
    if (!w->isWindow())
        w->setAutoFillBackground(true);
}

void colourGrid(QWidget *w, const firm::ColourScheme &scheme)
{
    QPalette p = w->palette();
    setRole(p, QPalette::Base, scheme.panels, AllGroups);
    setRole(p, QPalette::Window, scheme.panels, AllGroups);
    if (scheme.selectedRow.isValid()) {
        setRole(p, QPalette::Highlight, scheme.selectedRow, EnabledGroups);
        // Readable text on the selected row, whatever its colour.
        setRole(p, QPalette::HighlightedText, scheme.selectedRow.lightness() > 140 ? QColor(Qt::black) : QColor(Qt::white),
                EnabledGroups);
    }
    w->setPalette(p);
}

void visit(QWidget *w, const firm::ColourScheme &scheme, bool isForm)
{
    // Top-level windows found inside, such as dialogs parented to a form, are coloured on their
    // own. A KeepColours widget stops the walk for itself and everything it holds.
    if (!isForm && (w->isWindow() || w->property(KeepColoursProperty).toBool()))
        return;

    // Depth first: the widgets a widget holds before the widget itself.
    const QObjectList children = w->children();
    for (QObject *child : children)
        if (child->isWidgetType())
            visit(static_cast<QWidget *>(child), scheme, false);

    // The form itself gets its background by name; its contents are coloured by kind, and the
    // first kind that matches wins. A widget of no kind is neither changed nor repainted.
    if (isForm)
        colourBackground(w, formBackground(w->objectName(), scheme));
    else if (auto *label = qobject_cast<QLabel *>(w))
        colourLabel(label, scheme);
    else if (isEditBox(w))
        colourEditBox(w, scheme);
    else if (isPanel(w))
        colourBackground(w, scheme.panels);
    else if (isGrid(w))
        colourGrid(w, scheme);
    else
        return;
    w->update();
}

// ---- display formats ------------------------------------------------------------------

void reformatNumberText(QLineEdit *edit)
{
    const QString format = edit->property(DisplayFormatProperty).toString();
    const QString text = edit->text().trimmed();
    if (format.isEmpty() || text.isEmpty())
        return;
    QString number = text;
    if (format == firm::PercentFormat && number.endsWith(QLatin1Char('%')))
        number.chop(1);
    bool ok = false;
    number.trimmed().toDouble(&ok);
    if (!ok)
        return;   // not a number under "." as separator: left for the user to correct
    const QString shown = firm::formatDisplayValue(format, number.trimmed());
    // Setting the text only when it differs avoids a needless textChanged and a moved cursor.
    if (shown != edit->text())
        edit->setText(shown);
}

void applyFieldFormat(QWidget *w)
{
    const QString kind = w->property(FieldProperty).toString().trimmed().toLower();
    if (kind.isEmpty())
        return;
    QString format;
    QString mask;
    if (kind == QLatin1String("float"))
        format = firm::AmountFormat;
    else if (kind == QLatin1String("percent"))
        format = firm::PercentFormat;
    else if (kind == QLatin1String("twodigits"))
        format = firm::TwoDigitFormat;
    else if (kind == QLatin1String("date"))
        mask = firm::DateEditMask;
    else if (kind == QLatin1String("phone"))
        mask = firm::PhoneEditMask;
    else
        return;

    // Both properties are set on each call, and the one the kind does not use is cleared, so a
    // control that changes kind loses its old format.
    w->setProperty(DisplayFormatProperty, format.isEmpty() ? QVariant() : QVariant(format));
    w->setProperty(EditMaskProperty, mask.isEmpty() ? QVariant() : QVariant(mask));

    if (auto *dateEdit = qobject_cast<QDateEdit *>(w)) {
        if (kind == QLatin1String("date"))
            dateEdit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        return;
    }
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(w)) {
        // Amount and percent spin boxes show two decimals; the two-digit format keeps the box's
        // own setting.
        if (!format.isEmpty() && format != firm::TwoDigitFormat)
            spin->setDecimals(2);
        if (format == firm::PercentFormat)
            spin->setSuffix(QStringLiteral("%"));
        return;
    }
    auto *edit = qobject_cast<QLineEdit *>(w);
    if (!edit)
        return;   // a control of our own reads the properties
    if (!mask.isEmpty()) {
        const QString value = edit->text();
        const QString qtMask = controls::qtInputMask(mask);
        // The mask and text are set only when the mask changes, so a repeated polish does not
        // rewrite what the user typed. Empty masked text stays empty.
        if (edit->inputMask() != qtMask) {
            edit->setInputMask(qtMask);
            if (!controls::maskedTextIsEmpty(value))
                edit->setText(controls::maskDisplayText(value, mask));
        }
        return;
    }
    // The hook is connected once per edit; the property prevents a new connection at each polish.
    if (!edit->property(ReformatHookedProperty).toBool()) {
        edit->setProperty(ReformatHookedProperty, true);
        QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit] { reformatNumberText(edit); });
    }
    reformatNumberText(edit);
}

// Watches a form and everything inside it for controls that arrive or change kind.
class FormatWatcher : public QObject
{
public:
    using QObject::QObject;

    void watch(QWidget *w)
    {
        // The property makes watch idempotent, so ChildAdded and applyDisplayFormats can both
        // watch the same widget.
        if (w->property(WatchedProperty).toBool())
            return;
        w->setProperty(WatchedProperty, true);
        w->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded: {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            // The child is still being built: it is only watched now, and formatted when
            // it is polished.
            if (child && child->isWidgetType())
                watch(static_cast<QWidget *>(child));
            break;
        }
        case QEvent::Polish:
            if (watched->isWidgetType())
                applyFieldFormat(static_cast<QWidget *>(watched));
            break;
        // Setting ardaneField on a control after it was built reformats it at once.
        case QEvent::DynamicPropertyChange:
            if (watched->isWidgetType()
                && static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == FieldProperty)
                applyFieldFormat(static_cast<QWidget *>(watched));
            break;
        default:
            break;
        }
        return false;
    }
};

FormatWatcher *formatWatcher()
{
    static QPointer<FormatWatcher> watcher;
    if (!watcher)
        watcher = new FormatWatcher(QCoreApplication::instance());
    return watcher;
}

// ---- forms shown ----------------------------------------------------------------------

class ShownFormsFilter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        if (!(isColourableWindow(w) || (!w->isWindow() && isRecordForm(w))))
            return false;
        if (w->property(KeepColoursProperty).toBool())
            return false;
        // Only stale forms are recoloured, so showing a form again costs nothing while the scheme
        // is unchanged.
        if (w->property(GenerationProperty).toInt() != schemeGeneration())
            applyColourScheme(w, currentColourScheme());
        // Once: the form is watched from then on for controls that arrive later.
        if (!w->property(WatchedProperty).toBool())
            applyDisplayFormats(w);
        return false;
    }
};

}  // namespace

const firm::ColourScheme &currentColourScheme()
{
    return schemeInForce();
}

void setCurrentColourScheme(const firm::ColourScheme &scheme)
{
    schemeInForce() = scheme;
    ++schemeGeneration();
}

QColor formBackground(const QString &formName, const firm::ColourScheme &scheme)
{
    if (formName == QLatin1String("MDIChildClients"))
        return scheme.clientWindow;
    if (formName == QLatin1String("MDIChildPolices"))
        return scheme.policyWindow;
    if (formName == QLatin1String("MDIChildSinistres"))
        return scheme.claimWindow;
    return scheme.windows;
}

void applyColourScheme(QWidget *form, const firm::ColourScheme &scheme)
{
    if (!form)
        return;
    visit(form, scheme, true);
    // A scheme other than the one in force clears the generation, so the form is recoloured at its
    // next Show.
    if (scheme == schemeInForce())
        form->setProperty(GenerationProperty, schemeGeneration());
    else
        form->setProperty(GenerationProperty, QVariant());
}

void applyColourSchemeToAllForms(const firm::ColourScheme &scheme)
{
    // The scheme is made current first, so forms shown later receive it through ShownFormsFilter.
    // Only windows already open are walked here.
    setCurrentColourScheme(scheme);
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->property(KeepColoursProperty).toBool())
            continue;
        if (window->objectName() == MainWindowName) {
            // Only the record windows that live as its pages.
            const QList<QWidget *> inside = window->findChildren<QWidget *>();
            // A child whose window() is the main window is one of its pages, not part of a dialog
            // inside it.
            for (QWidget *w : inside)
                if (w->window() == window && isRecordForm(w))
                    applyColourScheme(w, scheme);
        } else if (isColourableWindow(window)) {
            applyColourScheme(window, scheme);
        }
    }
}

void installSchemeOnShownForms()
{
    static QPointer<ShownFormsFilter> filter;
    // Installed only once, and only when the application object exists, because that object is
    // both the filter's parent and the object it watches.
    if (filter || !QCoreApplication::instance())
        return;
    filter = new ShownFormsFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

void setClickableLabel(QLabel *label)
{
    if (!label)
        return;
    label->setProperty(ClickableProperty, true);
    // Installing the same filter again moves it first; it is still called once.
    label->installEventFilter(hoverFilter());
}

void applyDisplayFormats(QWidget *form)
{
    if (!form)
        return;
    FormatWatcher *watcher = formatWatcher();
    watcher->watch(form);
    const QList<QWidget *> inside = form->findChildren<QWidget *>();
    for (QWidget *w : inside) {
        // Every descendant is watched and formatted now; widgets added later are caught by the
        // watcher.
        watcher->watch(w);
        applyFieldFormat(w);
    }
}

}  // namespace shell
