#pragma once

#include <QLatin1StringView>

// Codes stored in the module database and shared by the lists, the entry sheet and the
// history. The file types and the origin codes are in ReglasArchivo.h.

// Association column of the document lists.
inline constexpr int IconoSinAsociadosEntrantes = 13;
inline constexpr int IconoAsociadosEntrantes = 14;
inline constexpr int IconoAsociadosEntrantesYSalientes = 15;

// HISTORICODOCUMENTOS.TIPOOPERACION.
inline constexpr QLatin1StringView OperacionDocumentoNuevo{"DN"};
inline constexpr QLatin1StringView OperacionFichaModificada{"FM"};
inline constexpr QLatin1StringView OperacionFichaConsultada{"FC"};
inline constexpr QLatin1StringView OperacionFicheroModificado{"DM"};
inline constexpr QLatin1StringView OperacionFicheroConsultado{"DC"};
inline constexpr QLatin1StringView OperacionDocumentoAsociado{"DA"};

// DOCUMENTOS.PROGRAMAORIGEN and PREFERENCIAS.PROGRAMA_ORIGEN.
inline constexpr QLatin1StringView CodigoProgramaComercial{"O"};
inline constexpr QLatin1StringView CodigoProgramaContable{"R"};
