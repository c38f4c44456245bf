#pragma once

// The shared rows of the folder structure (the document types and their codes,
// the folder lines, a company's preference row) are made by one clerk at a
// time. Before making one, a clerk takes the structure lock in its
// transaction and looks again for what it would make: read committed, the
// look sees what another clerk committed meanwhile, and nothing is made twice.
//
// The lock is a key of LINEASTIPODOCUMENTOS that no generator hands out,
// inserted and deleted at once: the key stays taken until the transaction
// that took it ends (commit or rollback, retaining or not), and nothing of it
// is ever stored. It needs no row of its own, so it also holds on a module
// database without types, and no table reservation that the connections'
// retaining commits would keep from ever being granted.

#include <QString>
#include <functional>
#include <optional>

namespace db {
class Database;
}

// How long a clerk waits for another clerk's lock, and about how long between
// two tries: the transactions do not wait. The numbering of a filing waits as
// long for its own lock.
inline constexpr int kEsperaBloqueoEstructuraMs = 15000;
inline constexpr int kPausaBloqueoEstructuraMs = 20;

// Takes the structure lock in the connection's transaction (started when
// needed), waiting for another clerk's; it lasts until that transaction ends.
// A lock that does not come in time is an ELegajario that says so. Taking it
// again in the same transaction is harmless.
void TomarBloqueoEstructura(db::Database& base);

// The text of a lock that did not come in time.
QString TextoBloqueoEstructuraOcupado();

// What BuscarOCrear found or made, and whether it was there already.
template <typename T> struct THallado
{
    T valor{};
    bool yaEstaba = false;
};

// For the suites: runs with the lock held, after a look that found nothing
// and before the making. Empty: nothing.
void EstablecerPausaAntesDeCrear(std::function<void()> pausa);
void PausaAntesDeCrear();

// The one road to a shared row of the structure: under the lock, `buscar`
// looks for it (empty: nothing is looked for, the making replaces what is
// there) and `crear` makes it only when the look found nothing. Runs in the
// connection's transaction and does not commit: the caller's commit or
// rollback, which must follow, ends the lock.
template <typename T>
THallado<T> BuscarOCrear(db::Database& base, const std::function<std::optional<T>()>& buscar,
                         const std::function<T()>& crear)
{
    TomarBloqueoEstructura(base);
    if (buscar) {
        if (std::optional<T> hallado = buscar())
            return {std::move(*hallado), true};
    }
    PausaAntesDeCrear();
    return {crear(), false};
}
