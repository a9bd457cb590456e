import js from "@eslint/js";
import globals from "globals";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

// Left to the default locale, a comparison follows the process locale (POSIX under C).
const everywhere = [
  {
    selector: "NewExpression[callee.object.name='Intl'][callee.property.name='Collator']",
    message: "Make collators with localeCollator (src/kit/collation.ts).",
  },
  {
    selector: "CallExpression[callee.property.name='localeCompare']",
    message: "Compare texts with a collator from localeCollator (src/kit/collation.ts).",
  },
];

// The browser tests' waits: a check that really waits, and limits that stretch with the load setting.
const browserTests = [
  {
    selector: "CallExpression[callee.property.name='waitForFunction'] > :function[async=true]",
    message: "waitForFunction takes an async check's promise for a true answer and ends at once: wait with waitUntil (tests/browser.ts).",
  },
  {
    selector: "Property[key.name='timeout'] > Literal[value>=1000]",
    message: "A limit follows the load setting: scaled(ms) from tests/timeScale.ts.",
  },
  {
    selector:
      ":matches(CallExpression[callee.name=/^(it|test|describe|beforeAll|afterAll|beforeEach|afterEach)$/], CallExpression[callee.object.name=/^(it|test|describe)$/], CallExpression[callee.callee.object.name=/^(it|test|describe)$/]) > Literal[value>=1000]",
    message: "A limit follows the load setting: scaled(ms) from tests/timeScale.ts.",
  },
  {
    selector: "CallExpression[callee.property.name=/^(setDefaultTimeout|setDefaultNavigationTimeout)$/] > Literal",
    message: "A limit follows the load setting: scaled(ms) from tests/timeScale.ts.",
  },
];

export default tseslint.config(
  { ignores: ["dist", "dist-gallery", "test-results", "node_modules"] },
  {
    extends: [js.configs.recommended, ...tseslint.configs.recommended],
    files: ["**/*.{ts,tsx,js}"],
    languageOptions: {
      ecmaVersion: 2022,
      globals: { ...globals.browser, ...globals.node },
    },
    plugins: { "react-hooks": reactHooks },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "warn",
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
      "no-restricted-syntax": ["error", ...everywhere],
    },
  },
  {
    files: ["tests/**/*.ts"],
    rules: { "no-restricted-syntax": ["error", ...everywhere, ...browserTests] },
  },
);
