import { describe, expect, it } from "vitest";
import { baseName, fileManagerName, pathKey, samePath } from "./paths";

describe("the program that shows folders", () => {
  it("is named on Windows and left unnamed on Linux, where there are many", () => {
    expect(fileManagerName("windows")).toBe("File Explorer");
    expect(fileManagerName("linux")).toBe("your file manager");
  });
});

describe("Windows paths", () => {
  it.each([
    ["C:\\Users\\me\\plan.md", "plan.md"],
    ["  C:\\Users\\me\\src\\\\ ", "src"],
    ["C:/Users/me/src/", "src"],
    ["\\\\server\\share\\doc.txt", "doc.txt"],
    ["plan.md", "plan.md"],
  ])("baseName(%j) is %j", (path, name) => {
    expect(baseName(path, "windows")).toBe(name);
  });

  it.each([
    ["C:\\Users\\Me\\", "c:\\users\\me"],
    [" C:/Users/ME/src ", "c:\\users\\me\\src"],
    ["\\\\Server\\Share\\", "\\\\server\\share"],
  ])("pathKey(%j) is %j", (path, key) => {
    expect(pathKey(path, "windows")).toBe(key);
  });

  it("compares paths by their keys", () => {
    expect(samePath("C:\\Code\\App", "c:/code/app/", "windows")).toBe(true);
    expect(samePath("C:\\Code\\App", "C:\\Code\\Apps", "windows")).toBe(false);
  });
});

describe("Linux paths", () => {
  it.each([
    ["/home/me/plan.md", "plan.md"],
    ["/home/me/src//", "src"],
    ["/home/me/a\\b", "a\\b"], // a backslash is part of a name
    ["/", ""],
  ])("baseName(%j) is %j", (path, name) => {
    expect(baseName(path, "linux")).toBe(name);
  });

  it.each([
    ["/home/Me/Src/", "/home/Me/Src"], // case kept
    [" /home/me ", "/home/me"],
    ["/", "/"], // the root keeps its slash
    ["//", "/"],
  ])("pathKey(%j) is %j", (path, key) => {
    expect(pathKey(path, "linux")).toBe(key);
  });

  it("tells paths apart by letter case", () => {
    expect(samePath("/home/me/src", "/home/me/src/", "linux")).toBe(true);
    expect(samePath("/home/me/Src", "/home/me/src", "linux")).toBe(false);
  });
});
