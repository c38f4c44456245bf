#include "BloqueoEstructura.h"

#include "messages/Excepciones.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QThread>
#include <db/DatabaseError.h>
#include <db/StatementHelpers.h>
#include <kvPreguntas.h>
#include <mutex>
#include <optional>

namespace {

// The key is 0: the generators start at 1. Its type 0 names no type, so no
// look of a type's lines ever meets it.
const QString kTomar = QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                                      "ID_TIPOSDOCUMENTOS) VALUES (0, 0)");
const QString kSoltarFila =
    QStringLiteral("DELETE FROM LINEASTIPODOCUMENTOS WHERE IDLINEASTIPODOCUMENTOS = 0");
// A row of that key that someone stored after all: its no-op update is the
// lock then.
const QString kTomarGuardada = QStringLiteral("UPDATE LINEASTIPODOCUMENTOS SET "
                                              "ID_TIPOSDOCUMENTOS = ID_TIPOSDOCUMENTOS WHERE "
                                              "IDLINEASTIPODOCUMENTOS = 0");

// The engine's codes of a key another transaction holds (isc_unique_key_violation,
// isc_no_dup): a no-wait insert gets them at once, whether that transaction
// has committed or not.
constexpr long kClaveRepetida = 335544665;
constexpr long kDuplicado = 335544349;

bool ClaveOcupada(const db::DatabaseError& e)
{
    return e.hasCode(kClaveRepetida) || e.hasCode(kDuplicado) || e.isLockConflict();
}

// The other clerk's insert and delete of the key committed while the update
// looked at it: the engine says so only in its text, under a generic code.
bool FilaBorradaEntretanto(const db::DatabaseError& e)
{
    return QString::fromUtf8(e.what()).contains(QLatin1String("erased record"));
}

// One try; false when another transaction holds the lock.
bool IntentarBloqueo(db::Database& base)
{
    try {
        db::execute(base, kTomar);
        db::execute(base, kSoltarFila);
        return true;
    } catch (const db::DatabaseError& e) {
        if (!ClaveOcupada(e))
            throw;
    }
    try {
        // No row: the key is another transaction's uncommitted insert.
        return db::execute(base, kTomarGuardada) > 0;
    } catch (const db::DatabaseError& e) {
        if (!e.isLockConflict() && !FilaBorradaEntretanto(e))
            throw;
        return false;
    }
}

// A clerk who waits for another's lock sees the wait cursor; only the windows'
// thread has one.
bool EnHiloDeVentanas()
{
    const auto* aplicacion = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return aplicacion && QThread::currentThread() == aplicacion->thread();
}

std::mutex mutexPausa;
std::function<void()> pausaAntesDeCrear;

} // namespace

QString TextoBloqueoEstructuraOcupado()
{
    return QStringLiteral("\t\n\t\nOtro usuario está modificando la estructura de carpetas y no "
                          "termina: no se ha hecho nada. Inténtelo de nuevo más tarde.");
}

void TomarBloqueoEstructura(db::Database& base)
{
    const QDeadlineTimer plazo(kEsperaBloqueoEstructuraMs);
    std::optional<TkvCursorEspera> espera;
    while (!IntentarBloqueo(base)) {
        if (!espera && EnHiloDeVentanas())
            espera.emplace();
        if (plazo.hasExpired())
            throw ELegajario(TextoBloqueoEstructuraOcupado());
        QThread::msleep(kPausaBloqueoEstructuraMs +
                        QRandomGenerator::global()->bounded(kPausaBloqueoEstructuraMs));
    }
}

void EstablecerPausaAntesDeCrear(std::function<void()> pausa)
{
    const std::lock_guard<std::mutex> guarda(mutexPausa);
    pausaAntesDeCrear = std::move(pausa);
}

void PausaAntesDeCrear()
{
    std::function<void()> pausa;
    {
        const std::lock_guard<std::mutex> guarda(mutexPausa);
        pausa = pausaAntesDeCrear;
    }
    if (pausa)
        pausa();
}
