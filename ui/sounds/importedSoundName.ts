/**
 * The library name of an imported file: what follows the path's last
 * separator. Either slash counts, since the dialog answers in the platform's
 * own form.
 */
export function importedSoundName(path: string): string {
  const name = path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
  return name === "" ? "Custom Sound" : name;
}
