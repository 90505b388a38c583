function quick = bench_quick()
% BENCH_QUICK  True when REGIONFUSE_BENCH_QUICK is set to anything but 0 or
%   '': every benchmark then runs once on tiny sizes, so that CI finds one
%   that no longer runs. Its figures mean nothing.
value = getenv('REGIONFUSE_BENCH_QUICK');
quick = ~isempty(value) && ~strcmp(value, '0');
end
