// A practice management program as far as the VDDS interface goes, built for Windows and run
// under Wine by the tests. Everything it does goes through Wine's own profile functions.
//
//   praxis.exe einrichten                 the practice's VDDS_MMI.INI with another program
//   praxis.exe uebergabe <patient file> [<PATID> <LASTNAME> <FIRSTNAME> [kurz]]
//                                         finds Morv_Trelvano, writes the patient file, starts
//                                         PATDATIMPORT with it (unquoted; "kurz": by its
//                                         GetShortPathNameA path) and waits for READY=1
//   praxis.exe starte <patient file>      the same with a patient file that is there already
//   praxis.exe ini <commands> <results>   profile calls, one per line (see fuehre_aus)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kMmi = "VDDS_MMI.INI";  // no folder: the Windows folder

std::string lies(const char* abschnitt, const char* schluessel, const char* datei,
                 const char* vorgabe = "") {
  char puffer[4096];
  GetPrivateProfileStringA(abschnitt, schluessel, vorgabe, puffer, sizeof puffer, datei);
  return puffer;
}

// A NUL-separated list as "a|b|c".
std::string liste(const char* puffer) {
  std::string s;
  for (const char* p = puffer; *p; p += std::strlen(p) + 1) {
    if (!s.empty()) s += '|';
    s += p;
  }
  return s;
}

int einrichten() {
  std::printf("ACP=%u\n", GetACP());
  const bool ok =
      WritePrivateProfileStringA("BVS", "NAME1", "ABC_Roentgen", kMmi) &&
      WritePrivateProfileStringA("ABC_Roentgen", "NAME", "R\xF6ntgenbetrachter", kMmi) &&
      WritePrivateProfileStringA("ABC_Roentgen", "PATDATIMPORT", "C:\\ABC\\ABC.EXE", kMmi) &&
      WritePrivateProfileStringA("ABC_Roentgen", "VERSION", "4.02", kMmi);
  return ok ? 0 : 1;
}

// PATDATIMPORT of our entry in the program list; empty when there is none.
std::string finde_programm() {
  // Our entry: the program list names a section that exists.
  char puffer[8192];
  GetPrivateProfileSectionNamesA(puffer, sizeof puffer, kMmi);
  const std::string abschnitte = '|' + liste(puffer) + '|';
  std::printf("SECTIONS=%s\n", abschnitte.c_str());
  GetPrivateProfileStringA("BVS", nullptr, "", puffer, sizeof puffer, kMmi);
  std::string eintrag;
  for (const char* k = puffer; *k; k += std::strlen(k) + 1) {
    const std::string wert = lies("BVS", k, kMmi);
    if (lstrcmpiA(wert.c_str(), "Morv_Trelvano") == 0 &&
        abschnitte.find('|' + wert + '|') != std::string::npos) {
      std::printf("BVS=%s\n", k);
      eintrag = wert;
    }
  }
  if (eintrag.empty()) return std::string();
  for (const char* k : {"NAME", "PATDATIMPORT", "PVSLIMIT", "PATDATIMPORT_OS", "VERSION"})
    std::printf("%s=%s\n", k, lies(eintrag.c_str(), k, kMmi, "<fehlt>").c_str());
  return lies(eintrag.c_str(), "PATDATIMPORT", kMmi);
}

// Starts the program with the patient file as the button does (the path unquoted) and waits
// for its acknowledgement in the file.
int starte(const std::string& programm, const std::string& pfad) {
  std::string zeile = '"' + programm + "\" " + pfad;
  std::vector<char> befehl(zeile.begin(), zeile.end());
  befehl.push_back('\0');
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, befehl.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    std::printf("CreateProcessA=%lu\n", GetLastError());
    return 3;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::fflush(stdout);
  for (int i = 0; i < 600; ++i) {
    if (lies("Patient", "READY", pfad.c_str()) == "1") {
      std::printf("READY=1\nERRORLEVEL=%s\n", lies("Patient", "ERRORLEVEL", pfad.c_str()).c_str());
      return 0;
    }
    Sleep(100);
  }
  return 4;
}

int uebergabe(const char* patientendatei, const char* patid = "4712",
              const char* nachname = "M\xFCller-L\xFC" "denscheidt",
              const char* vorname = "J\xFCrgen", bool kurz = false) {
  const std::string programm = finde_programm();
  if (programm.empty()) return 1;

  const char* const felder[][2] = {
      {"PATID", patid},          {"LASTNAME", nachname},
      {"FIRSTNAME", vorname},    {"TITLE", "Dr."},
      {"BIRTHDAY", "19590317"},  {"SEX", "M"},
      {"SALUTATION", "Herrn"},   {"STREET", "Hauptstra\xDF" "e 5"},
      {"CITY", "K\xF6ln"},       {"ZIP", "50667"},
  };
  for (const auto& f : felder)
    if (!WritePrivateProfileStringA("Patient", f[0], f[1], patientendatei)) return 2;

  std::string pfad = patientendatei;
  if (kurz) {
    char puffer[MAX_PATH];
    const DWORD n = GetShortPathNameA(patientendatei, puffer, sizeof puffer);
    if (n == 0 || n >= sizeof puffer) return 5;
    pfad = puffer;
  }
  std::printf("PFAD=%s\n", pfad.c_str());
  return starte(programm, pfad);
}

// One profile call per line, fields separated by TAB; one result line each.
//   get <file> <section> <key>           the value as a 255-character buffer gets it, or <fehlt>
//   keys <file> <section>                the section's key names as "a|b"
//   sections <file>                      the section names as "a|b"
//   set <file> <section> <key> <value>   1 or 0
//   del <file> <section> <key>           1 or 0
std::string fuehre_aus(const std::vector<std::string>& f) {
  char puffer[8192];
  if (f[0] == "get" && f.size() == 4) {
    GetPrivateProfileStringA(f[2].c_str(), f[3].c_str(), "<fehlt>", puffer, 255, f[1].c_str());
    return puffer;
  }
  if (f[0] == "keys" && f.size() == 3) {
    std::memset(puffer, 0, sizeof puffer);
    GetPrivateProfileStringA(f[2].c_str(), nullptr, "", puffer, sizeof puffer, f[1].c_str());
    return liste(puffer);
  }
  if (f[0] == "sections" && f.size() == 2) {
    std::memset(puffer, 0, sizeof puffer);
    GetPrivateProfileSectionNamesA(puffer, sizeof puffer, f[1].c_str());
    return liste(puffer);
  }
  if (f[0] == "set" && f.size() == 5)
    return WritePrivateProfileStringA(f[2].c_str(), f[3].c_str(), f[4].c_str(), f[1].c_str())
               ? "1" : "0";
  if (f[0] == "del" && f.size() == 4)
    return WritePrivateProfileStringA(f[2].c_str(), f[3].c_str(), nullptr, f[1].c_str()) ? "1"
                                                                                         : "0";
  return "<unbekannt>";
}

int ini(const char* befehle, const char* ergebnisse) {
  FILE* ein = std::fopen(befehle, "rb");
  FILE* aus = std::fopen(ergebnisse, "wb");
  if (!ein || !aus) return 1;
  std::string zeile;
  for (int c = std::fgetc(ein);; c = std::fgetc(ein)) {
    if (c != '\n' && c != EOF) {
      zeile += char(c);
      continue;
    }
    if (!zeile.empty()) {
      std::vector<std::string> felder(1);
      for (char z : zeile) {
        if (z == '\t')
          felder.emplace_back();
        else
          felder.back() += z;
      }
      std::fprintf(aus, "%s\n", fuehre_aus(felder).c_str());
    }
    zeile.clear();
    if (c == EOF) break;
  }
  std::fclose(ein);
  return std::fclose(aus) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string art = argc > 1 ? argv[1] : "";
  if (art == "einrichten" && argc == 2) return einrichten();
  if (art == "uebergabe" && argc == 3) return uebergabe(argv[2]);
  if (art == "uebergabe" && argc == 6) return uebergabe(argv[2], argv[3], argv[4], argv[5]);
  if (art == "uebergabe" && argc == 7 && std::string(argv[6]) == "kurz")
    return uebergabe(argv[2], argv[3], argv[4], argv[5], true);
  if (art == "starte" && argc == 3) {
    const std::string programm = finde_programm();
    return programm.empty() ? 1 : starte(programm, argv[2]);
  }
  if (art == "ini" && argc == 4) return ini(argv[2], argv[3]);
  std::fprintf(stderr, "praxis.exe einrichten | uebergabe <datei> | starte <datei> | ini <befehle> "
                       "<ergebnisse>\n");
  return 9;
}
