#pragma once

#include <QStringList>
#include <functional>

class TDatos;

// The browser's post button: completes a filing or an edit of tDocumentos.
// A new document is copied into the archive (the first free "_n" name; in
// automatic mode the plain name when it is free) and posted; only then is the
// caller's source document marked as filed (or, for an electronic sales
// invoice, given the path of the copy actually written) and committed on the
// caller's connection, and last the session's source-document values are
// cleared. A failed copy or post keeps no copy and marks nothing; a post
// whose commit was answered is a filing, and marks, even when a step after
// the commit fails (the error then goes on to the caller). A failure
// on the caller's database after the post leaves the document filed: what
// the caller's connection holds of it is rolled back, one error window says
// the source document was not marked, and the filing ends as any other.
// Posting an edit neither copies nor marks.
void GrabarDocumento(TDatos& datos);

// Runs the marking of the caller's source document for documents already
// filed and committed. A failure leaves them filed: what the caller's
// connection holds is rolled back (a later commit must not complete half a
// marking) and one error window says the source document was not marked,
// with the engine's text; once the connection is lost, the end's outcome
// says it instead.
void MarcarTrasArchivar(const std::function<void()>& marcar);

// A filing from the sheet on screen, followed until the sheet is gone, so
// that a connection lost meanwhile tells what was filed and marked:
// `conMarca` when the source document is due to be marked, `ficheros` the
// names of a several-files filing in the order they are filed.
void SeguirAltaEnPantalla(bool conMarca, const QStringList& ficheros = {});
// The file at the head of a several-files filing is filed.
void AnotarFicheroDeVariosArchivado();
// The head file's commit was answered: it is filed, whatever failed after.
bool FicheroDeVariosComprometido();
// A lost connection is on its way to the end, whose outcome names what was
// filed: a notice of its own would be closed unseen.
bool FinPorConexionPerdida();
