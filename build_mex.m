function [built, failed] = build_mex(outdir)
% build_mex  Build the five regionfuse plug-ins from inside MATLAB or Octave.
%
% Usage
%   build_mex                    build into the folder mex/ beside this file
%   build_mex(OUTDIR)            build into OUTDIR
%   [BUILT, FAILED] = build_mex(...)
%                                names of the plug-ins built and failed
%
%   Compiles plugins/<name>.cpp with mex for each plug-in, reports each
%   one's success or failure and goes on past a failure. The help file of
%   each plug-in built (inst/<name>.m) is copied beside its MEX file, where
%   help finds it, and OUTDIR is added to the path of this session. For
%   later sessions, add it yourself: addpath('<OUTDIR>'), then savepath.
%
%   Needs no CMake, only a C++17 compiler that mex can use: in Octave,
%   mkoctfile (Debian: apt-get install octave-dev); in MATLAB, a compiler
%   chosen with mex -setup C++. The code is compiled without fused
%   multiply-add and without fast-math, so results are those of the
%   written arithmetic, each operation rounded on its own.
%
% See also fuseAlikeRegions, fuseMinorRegions, fuseQuotaRegions, scoreLinks,
% scatterAdd.

root = fileparts(mfilename('fullpath'));
% The plug-ins: the first word of each line of plugins/PLUGINS that is not a comment.
names = regexp(fileread(fullfile(root, 'plugins', 'PLUGINS')), '^[A-Za-z]\w*', 'match', 'lineanchors');
if nargin < 1 || isempty(outdir)
  outdir = fullfile(root, 'mex');
end
if ~exist(outdir, 'dir')
  mkdir(outdir);
end
outdir = absolute_folder(outdir);

isOctave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
if isOctave
  % Octave's mex is mkoctfile --mex, which takes its compiler flags from the
  % environment: they are set for the build and put back afterwards.
  variables = {'CXXFLAGS', 'XTRA_CXXFLAGS'};
  previous = cellfun(@getenv, variables, 'UniformOutput', false);
  restore = onCleanup(@() restore_environment(variables, previous)); %#ok<NASGU>
  setenv('CXXFLAGS', octave_cxxflags());
  % A space, since an empty value means the default, which adds -fopenmp and
  % -pthread: the plug-ins start no thread.
  setenv('XTRA_CXXFLAGS', ' ');
  flagArgs = {};
else
  flagArgs = matlab_flags();
end

% The plug-ins include the core as <regionfuse/...>.
includeArg = ['-I' fullfile(root, 'core')];
built = {};
failed = {};
fprintf('build_mex: building %d plug-ins into %s\n', numel(names), outdir);
for k = 1:numel(names)
  name = names{k};
  source = fullfile(root, 'plugins', [name '.cpp']);
  % A loaded MEX file keeps its old code until it is cleared.
  clear(name);
  try
    if isOctave
      mex(flagArgs{:}, includeArg, '-o', fullfile(outdir, [name '.mex']), source);
    else
      mex(flagArgs{:}, includeArg, '-outdir', outdir, source);
    end
    copyfile(fullfile(root, 'inst', [name '.m']), outdir);
    built{end + 1} = name; %#ok<AGROW>
    fprintf('  %-17s built\n', name);
  catch err
    failed{end + 1} = name; %#ok<AGROW>
    fprintf('  %-17s FAILED: %s\n', name, strtrim(err.message));
  end
end

if ~isempty(built)
  addpath(outdir);
end
fprintf('build_mex: %d of %d built', numel(built), numel(names));
if isempty(failed)
  fprintf('; %s is on the path\n', outdir);
elseif isempty(built)
  fprintf('; failed: %s\n', strjoin(failed, ', '));
else
  fprintf('; failed: %s; %s is on the path\n', strjoin(failed, ', '), outdir);
end
if nargout == 0
  clear built failed
end
end

function folder = absolute_folder(folder)
% The folder as a full path, so that addpath and the report name it exactly.
here = pwd();
cd(folder);
folder = pwd();
cd(here);
end

function cxxflags = octave_cxxflags()
% mkoctfile's own flags, less any fast-math, with C++17 and, for GCC and
% Clang, no contraction of a*b + c into a fused multiply-add.
cxxflags = mkoctfile('-p', 'CXXFLAGS');
cxxflags = regexprep(cxxflags, '(^|\s)(-ffast-math|-Ofast)(?=\s|$)', ' ');
cxxflags = [strtrim(cxxflags) ' -std=c++17'];
if compiler_is_gcc_or_clang(mkoctfile('-p', 'CXX'))
  cxxflags = [cxxflags ' -ffp-contract=off -fno-fast-math'];
else
  warning('build_mex: the compiler is neither GCC nor Clang; make sure it does not fuse multiply-adds');
end
end

function restore_environment(variables, values)
for k = 1:numel(variables)
  if isempty(values{k})
    unsetenv(variables{k});
  else
    setenv(variables{k}, values{k});
  end
end
end

function yes = compiler_is_gcc_or_clang(cxx)
[status, banner] = system([strtrim(cxx) ' --version']);
yes = status == 0 && ~isempty(regexpi(banner, 'gcc|g\+\+|clang|free software foundation', 'once'));
end

function flagArgs = matlab_flags()
% MATLAB's mex takes compiler flags as VAR=value arguments. The plug-ins use
% the separate-complex API (mxGetPr), hence -R2017b.
compiler = mex.getCompilerConfigurations('C++', 'Selected');
if isempty(compiler)
  error('build_mex: no C++ compiler is set up for mex; run mex -setup C++');
end
kind = [compiler(1).ShortName ' ' compiler(1).Name];
if ~isempty(regexpi(kind, 'msvc|microsoft', 'once'))
  flagArgs = {'-R2017b', 'COMPFLAGS=$COMPFLAGS /std:c++17 /fp:strict'};
elseif ~isempty(regexpi(kind, 'gcc|g\+\+|clang|mingw|xcode', 'once'))
  flagArgs = {'-R2017b', 'CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off -fno-fast-math'};
else
  warning('build_mex: unknown compiler %s; make sure it does not fuse multiply-adds', compiler(1).Name);
  flagArgs = {'-R2017b'};
end
end
