function EDGES = unique_edges(a, b, n)
% UNIQUE_EDGES  One EDGES row (weight 0) for every pair of distinct node ids
%   that occurs among the pairs (A(k), B(k)), whichever way round; N is the
%   largest id. Rows come sorted by their smaller id, then by the larger.
apart = a ~= b;
low = min(a(apart), b(apart));
high = max(a(apart), b(apart));
key = reshape(unique(low * (n + 1) + high), [], 1);   % a column also when empty
low = floor(key / (n + 1));
EDGES = [low, key - low * (n + 1), zeros(numel(key), 1)];
end
