// ESLint for the browser code (platform/web) and the browser and board tests (tests/web,
// tests/firmata): the recommended rules, with each file's globals.
import js from '@eslint/js';
import globals from 'globals';

export default [
  js.configs.recommended,
  {
    // The scripts bundled ahead of the program (--pre-js) share emscripten's Module, its heap
    // views and its file system.
    files: ['platform/web/*.js'],
    languageOptions: {
      sourceType: 'script',
      globals: {
        ...globals.browser, Module: 'writable',
        HEAPU8: 'readonly', HEAP32: 'readonly', HEAPF32: 'readonly', FS: 'readonly', IDBFS: 'readonly',
      },
    },
  },
  {
    files: ['platform/web/sw.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.serviceworker } },
  },
  {
    files: ['platform/web/site/*.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.browser, ...globals.worker } },
  },
  {
    // Node scripts; what they hand to page.evaluate runs in the page, beside the program.
    files: ['tests/**/*.mjs', 'tools/**/*.mjs'],
    languageOptions: {
      sourceType: 'module', globals: { ...globals.node, ...globals.browser, Module: 'readonly' },
    },
  },
  { rules: { 'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none' }] } },
];
