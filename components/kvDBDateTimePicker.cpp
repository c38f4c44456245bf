#include "kvDBDateTimePicker.h"

#include "kvControles.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStyleOptionComboBox>
#include <db/DataSet.h>
#include <db/Field.h>

namespace {

// The blank of a null date is the lowest date the picker holds.
const QDate kNula(1752, 9, 14);

// A date whose year has one or two digits: the user is typing a short year.
const QRegularExpression& fechaCorta()
{
    static const QRegularExpression corta(
        QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{1,2})\\s*$"));
    return corta;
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
        campo.setValue(EsNula() ? QVariant() : QVariant(dateTime()));
    };
    connect(this, &QDateTimeEdit::dateTimeChanged, this, &TkvDBDateTimePicker::alCambiar);
}

int TkvDBDateTimePicker::AnoCompleto(int ano) const
{
    if (ano >= 100)
        return ano;
    // The year of the hundred from Epoch that ends in these two digits.
    const int siglo = epoca_ - epoca_ % 100;
    const int completo = siglo + ano;
    return completo < epoca_ ? completo + 100 : completo;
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
    // The platform would refuse "15" as the start of a year before its
    // lowest, or pad "0" to "0000": a short year stays as typed until the
    // pivot makes it whole.
    if (fechaCorta().match(texto).hasMatch())
        return QValidator::Intermediate;
    return QDateTimeEdit::validate(texto, posicion);
}

void TkvDBDateTimePicker::aplicarEpoca()
{
    const QRegularExpressionMatch m = fechaCorta().match(lineEdit()->text());
    if (!m.hasMatch())
        return;
    const QDate fecha(AnoCompleto(m.captured(3).toInt()), m.captured(2).toInt(),
                      m.captured(1).toInt());
    if (fecha.isValid())
        setDateTime(QDateTime(fecha, EsNula() ? QTime(0, 0) : time()));
}

// The calendar is made when it is first opened, not with the picker: most
// pickers of a window are never opened, and a calendar costs more to make than
// the rest of the picker.
void TkvDBDateTimePicker::VigilarCalendario()
{
    if (calendario_)
        return;
    calendario_ = calendarWidget();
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
    if (EnterToTab() && (tecla == Qt::Key_Return || tecla == Qt::Key_Enter ||
                         tecla == Qt::Key_Down || tecla == Qt::Key_Up)) {
        evento->accept();
        aplicarEpoca();
        EnviarTabulador(*this, tecla != Qt::Key_Up);
        return;
    }
    if (Enlazada() && TeclaModificaTexto(*evento) && !isReadOnly() && !PonerEnEdicion()) {
        QApplication::beep();
        evento->accept();
        return;
    }
    if (tecla == Qt::Key_Delete && lineEdit()->selectedText() == lineEdit()->text()) {
        // Everything deleted: no date.
        evento->accept();
        setNula();
        return;
    }
    QDateTimeEdit::keyPressEvent(evento);
}

void TkvDBDateTimePicker::focusInEvent(QFocusEvent* evento)
{
    Entrar();
    QDateTimeEdit::focusInEvent(evento);
}

void TkvDBDateTimePicker::focusOutEvent(QFocusEvent* evento)
{
    // A short year is made whole before it is written.
    Salir(*evento, [this] { aplicarEpoca(); });
    QDateTimeEdit::focusOutEvent(evento);
}
