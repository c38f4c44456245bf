#include "kvDBDateTimePicker.h"

#include "kvControles.h"
#include "kvPreguntas.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <core/Error.h>
#include <db/DataSet.h>
#include <db/Field.h>
#include <optional>

namespace {

// The blank of a null date is the lowest date the picker holds.
const QDate kNula(1752, 9, 14);

// What may be typed into the picker before it reads the text.
const QRegularExpression& caracteresDeFecha()
{
    static const QRegularExpression caracteres(QStringLiteral("^[\\d\\s/.\\-]*$"));
    return caracteres;
}

const QRegularExpression& fechaConSeparadores()
{
    static const QRegularExpression fecha(
        QStringLiteral("^(\\d{1,2})[/.\\-](\\d{1,2})[/.\\-](\\d{1,2}|\\d{4})$"));
    return fecha;
}

const QRegularExpression& fechaSoloDigitos()
{
    static const QRegularExpression fecha(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2}|\\d{4})$"));
    return fecha;
}

int AnoConEpoca(int ano, int epoca)
{
    if (ano >= 100)
        return ano;
    // The year of the hundred from Epoch that ends in these two digits.
    const int completo = epoca - epoca % 100 + ano;
    return completo < epoca ? completo + 100 : completo;
}

} // namespace

TkvDBDateTimePicker::TkvDBDateTimePicker(QWidget* parent) : QDateTimeEdit(parent)
{
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setCalendarPopup(true);
    setMinimumDate(kNula);
    setSpecialValueText(QStringLiteral(" "));
    Etiquetas().setQuitaNegrita(true);
    enlace_.updateData = [this](db::Field& campo) {
        // A post may come while a typed date is still unread (a button that
        // takes no focus): it is read now, and a refused one stops the post.
        const QString error = LeerTexto();
        if (!error.isEmpty())
            throw core::Error(error);
        campo.setValue(EsNula() ? QVariant() : QVariant(dateTime()));
    };
    connect(this, &QDateTimeEdit::dateTimeChanged, this, &TkvDBDateTimePicker::alCambiar);
    // The platform moves the cursor from section to section and puts back
    // the text it knows when a typed one replaces a selection: the picker
    // reads what is typed itself.
    disconnect(lineEdit(), &QLineEdit::cursorPositionChanged, this, nullptr);
}

int TkvDBDateTimePicker::AnoCompleto(int ano) const
{
    return AnoConEpoca(ano, epoca_);
}

TkvDBDateTimePicker::TTexto TkvDBDateTimePicker::InterpretarTexto(const QString& texto, int epoca)
{
    const QString limpio = texto.trimmed();
    if (limpio.isEmpty())
        return {TTexto::Tipo::Vacio, {}};
    QRegularExpressionMatch m = fechaConSeparadores().match(limpio);
    if (!m.hasMatch())
        m = fechaSoloDigitos().match(limpio);
    if (!m.hasMatch())
        return {};
    const QString ano = m.captured(3);
    const QDate fecha(ano.size() <= 2 ? AnoConEpoca(ano.toInt(), epoca) : ano.toInt(),
                      m.captured(2).toInt(), m.captured(1).toInt());
    // The lowest date is the blank's: no typed date can be it.
    if (!fecha.isValid() || fecha <= kNula)
        return {};
    return {TTexto::Tipo::Fecha, fecha};
}

bool TkvDBDateTimePicker::PermiteNula() const
{
    const db::Field* campo = Enlazada() ? enlace_.field() : nullptr;
    return campo && !campo->isRequired() && !campo->isReadOnly();
}

QString TkvDBDateTimePicker::TextoMostrado() const
{
    return EsNula() ? specialValueText() : textFromDateTime(dateTime());
}

bool TkvDBDateTimePicker::textoPendiente() const
{
    return lineEdit()->text() != TextoMostrado();
}

QString TkvDBDateTimePicker::LeerTexto()
{
    if (!textoPendiente())
        return {};
    const QString texto = lineEdit()->text().trimmed();
    const TTexto leido = InterpretarTexto(texto, epoca_);
    QString error;
    if (leido.tipo == TTexto::Tipo::Fecha)
        setDateTime(QDateTime(leido.fecha, EsNula() ? QTime(0, 0) : time()));
    else if (leido.tipo == TTexto::Tipo::Vacio && PermiteNula())
        setNula();
    else if (leido.tipo == TTexto::Tipo::Vacio)
        error = QStringLiteral("La fecha no puede quedar en blanco.");
    else
        error = QStringLiteral("\"%1\" no es una fecha válida (día/mes/año).").arg(texto);
    // The value is set again even when unchanged, so the text shows it whole.
    if (error.isEmpty())
        setDateTime(dateTime());
    else
        lineEdit()->setText(TextoMostrado());
    return error;
}

bool TkvDBDateTimePicker::AplicarTexto()
{
    const QString error = LeerTexto();
    if (error.isEmpty())
        return true;
    QApplication::beep();
    PreguntasComponentes().MostrarMensaje(error);
    return false;
}

bool TkvDBDateTimePicker::EsNula() const
{
    return date() == minimumDate();
}

void TkvDBDateTimePicker::setNula()
{
    setDateTime(QDateTime(minimumDate(), QTime(0, 0)));
}

void TkvDBDateTimePicker::MostrarCampo()
{
    cargando_ = true;
    db::Field* campo = enlace_.field();
    const QDateTime valor = campo && enlace_.isActive() ? campo->asDateTime() : QDateTime();
    if (valor.isValid())
        setDateTime(valor);
    else
        setNula();
    cargando_ = false;
}

void TkvDBDateTimePicker::alCambiar()
{
    rechazado_ = false;
    if (!Enlazada() || cargando_)
        return;
    if (!PonerEnEdicion()) {
        QApplication::beep();
        Cargar();
        return;
    }
    enlace_.setModified();
}

QValidator::State TkvDBDateTimePicker::validate(QString& texto, int& posicion) const
{
    Q_UNUSED(posicion);
    // Not the platform's check: it drops separators, refuses a short year
    // and mends a text with pieces of the one before. The shown value stands;
    // anything else made of digits and separators stays as typed until the
    // picker reads it.
    if (texto == TextoMostrado())
        return QValidator::Acceptable;
    return caracteresDeFecha().match(texto).hasMatch() ? QValidator::Intermediate
                                                       : QValidator::Invalid;
}

void TkvDBDateTimePicker::fixup(QString& texto) const
{
    // The picker reads the typed text itself; the platform must not pad it.
    Q_UNUSED(texto);
}

// The calendar is made when it is first opened, not with the picker: most
// pickers of a window are never opened, and a calendar costs more to make than
// the rest of the picker.
namespace {

std::optional<QLocale>& IdiomaCalendario()
{
    static std::optional<QLocale> idioma;
    return idioma;
}

} // namespace

void TkvDBDateTimePicker::setIdiomaCalendario(const QLocale& idioma)
{
    IdiomaCalendario() = idioma;
}

void TkvDBDateTimePicker::VigilarCalendario()
{
    if (calendario_)
        return;
    calendario_ = calendarWidget();
    if (IdiomaCalendario())
        calendario_->setLocale(*IdiomaCalendario());
    calendario_->installEventFilter(this);
}

void TkvDBDateTimePicker::mousePressEvent(QMouseEvent* evento)
{
    VigilarCalendario();
    QDateTimeEdit::mousePressEvent(evento);
}

void TkvDBDateTimePicker::AbrirCalendario()
{
    VigilarCalendario();
    // The picker opens its calendar on a press on its arrow.
    QStyleOptionComboBox opcion;
    opcion.initFrom(this);
    opcion.editable = true;
    opcion.frame = true;
    opcion.subControls = QStyle::SC_All;
    const QPoint flecha =
        style()
            ->subControlRect(QStyle::CC_ComboBox, &opcion, QStyle::SC_ComboBoxArrow, this)
            .center();
    QMouseEvent pulsacion(QEvent::MouseButtonPress, flecha, mapToGlobal(flecha), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
    QDateTimeEdit::mousePressEvent(&pulsacion);
}

bool TkvDBDateTimePicker::eventFilter(QObject* objeto, QEvent* evento)
{
    // A blank picker opens its calendar on today, not on the blank's date.
    if (calendario_ && objeto == calendario_ && evento->type() == QEvent::Show && EsNula()) {
        const QSignalBlocker bloqueo(calendario_);
        calendario_->setSelectedDate(QDate::currentDate());
    }
    return QDateTimeEdit::eventFilter(objeto, evento);
}

void TkvDBDateTimePicker::keyPressEvent(QKeyEvent* evento)
{
    // A key may open the calendar.
    VigilarCalendario();
    const int tecla = evento->key();
    Q_EMIT OnKeyDown(tecla, evento->modifiers());
    if (tecla == Qt::Key_F3) {
        evento->accept();
        AbrirCalendario();
        return;
    }
    const bool intro = tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
    if (intro || (EnterToTab() && (tecla == Qt::Key_Down || tecla == Qt::Key_Up))) {
        evento->accept();
        // A refused date keeps the focus here to be typed again.
        if (AplicarTexto() && EnterToTab())
            EnviarTabulador(*this, tecla != Qt::Key_Up);
        return;
    }
    if (TeclaModificaTexto(*evento)) {
        if (isReadOnly() || (Enlazada() && !PonerEnEdicion())) {
            QApplication::beep();
            evento->accept();
            return;
        }
        // Typed straight into the text: the platform's sections would jump
        // over the separators and keep digits from replacing a date.
        QCoreApplication::sendEvent(lineEdit(), evento);
        // A post before the picker is left must still read what was typed.
        if (Enlazada())
            enlace_.setModified();
        return;
    }
    QDateTimeEdit::keyPressEvent(evento);
}

bool TkvDBDateTimePicker::focusNextPrevChild(bool siguiente)
{
    // Tab leaves the picker, as from any other control; the platform would
    // walk its day, month and year first.
    return QWidget::focusNextPrevChild(siguiente);
}

void TkvDBDateTimePicker::focusInEvent(QFocusEvent* evento)
{
    rechazado_ = false;
    Entrar();
    QDateTimeEdit::focusInEvent(evento);
    // Entered by keyboard, the whole date is selected, so typing replaces it.
    if (evento->reason() == Qt::TabFocusReason || evento->reason() == Qt::BacktabFocusReason ||
        evento->reason() == Qt::ShortcutFocusReason || evento->reason() == Qt::OtherFocusReason)
        QTimer::singleShot(0, this, [this] { lineEdit()->selectAll(); });
}

void TkvDBDateTimePicker::focusOutEvent(QFocusEvent* evento)
{
    // What was typed is read before it is written; a refusal is told once
    // the focus has settled, not in the middle of its move.
    QString error;
    Salir(*evento, [this, &error] { error = LeerTexto(); });
    QDateTimeEdit::focusOutEvent(evento);
    if (!error.isEmpty()) {
        rechazado_ = true;
        QApplication::beep();
        QTimer::singleShot(0, this, [error] { PreguntasComponentes().MostrarMensaje(error); });
    }
}
