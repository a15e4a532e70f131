import { readFileSync, readdirSync } from "node:fs";
import { dirname, join, relative, sep } from "node:path";
import { fileURLToPath } from "node:url";
import ts from "typescript";
import { describe, expect, it } from "vitest";

// The page's folders are layers: the shell composes the views, the views use
// the small modules beside them, and everything reaches the native side through
// the backend client. A cycle between two folders, even one closed by a
// type-only import, means a type sits in the wrong layer; no single file need be
// part of a cycle for that, so the check is made on folders.

const pageRoot = dirname(fileURLToPath(import.meta.url));
const SOURCE = /\.tsx?$/;

function pageSources(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return pageSources(path);
    return SOURCE.test(entry.name) ? [path] : [];
  });
}

/** Each file of the page with the page files it imports, type-only imports included. */
function fileImports(): Map<string, string[]> {
  const files = pageSources(pageRoot);
  const known = new Set(files);
  const resolve = (from: string, specifier: string) =>
    ["", ".ts", ".tsx", "/index.ts", "/index.tsx"]
      .map((ending) => join(dirname(from), specifier + ending))
      .find((candidate) => known.has(candidate));
  const graph = new Map<string, string[]>();
  for (const file of files) {
    const { importedFiles } = ts.preProcessFile(readFileSync(file, "utf8"), true, false);
    const targets = importedFiles
      .filter(({ fileName }) => fileName.startsWith("."))
      .map(({ fileName }) => resolve(file, fileName))
      .filter((target) => target !== undefined);
    graph.set(relative(pageRoot, file), targets.map((target) => relative(pageRoot, target)));
  }
  return graph;
}

/** The folder a file belongs to; a file at the top of the page stands for itself. */
const layerOf = (file: string) => file.split(sep)[0] ?? file;

/** Which layers each layer imports from, apart from itself. */
function layerImports(files: Map<string, string[]>): Map<string, Set<string>> {
  const layers = new Map<string, Set<string>>();
  for (const [file, targets] of files) {
    const from = layerOf(file);
    const reached = layers.get(from) ?? new Set<string>();
    for (const target of targets) if (layerOf(target) !== from) reached.add(layerOf(target));
    layers.set(from, reached);
  }
  return layers;
}

/** The cycles a walk of the graph runs into, each as the chain of layers that closes it. */
function cycles(graph: Map<string, ReadonlySet<string>>): string[][] {
  const found: string[][] = [];
  const done = new Set<string>();
  const path: string[] = [];
  const visit = (layer: string) => {
    const open = path.indexOf(layer);
    if (open >= 0) {
      found.push([...path.slice(open), layer]);
      return;
    }
    if (done.has(layer)) return;
    path.push(layer);
    for (const target of graph.get(layer) ?? []) visit(target);
    path.pop();
    done.add(layer);
  };
  for (const layer of graph.keys()) visit(layer);
  return found;
}

describe("the page's imports", () => {
  const files = fileImports();
  const layers = layerImports(files);

  it("are seen, type-only and component imports alike", () => {
    expect(files.get(join("shell", "AppShell.tsx"))).toContain(join("settings", "SettingsView.tsx"));
    expect(files.get(join("sounds", "soundCatalogue.ts"))).toStrictEqual([join("backend", "contract.ts")]);
    expect([...(layers.get("shell") ?? [])]).toEqual(expect.arrayContaining(["settings", "sounds", "backend"]));
  });

  it("keep the wire contract at the bottom of the backend client: the client and the channel know it, not each other", () => {
    const inBackend = (file: string) => files.get(join("backend", file));
    expect(inBackend("contract.ts")).toStrictEqual([]);
    expect(inBackend("channel.ts")).toStrictEqual([join("backend", "contract.ts")]);
    expect(inBackend("client.ts")).toStrictEqual([join("backend", "contract.ts")]);
  });

  it("form no cycle between folders", () => {
    expect(cycles(layers)).toStrictEqual([]);
  });
});
